#!/usr/bin/env python3
"""Writes a deterministic contact table of N rows, as a spreadsheet would copy it.

    generate.py ROWS OUTPUT [SEED] [--profile many-rejects|crm]

many-rejects (the default): seven columns (row number, taxpayer number,
company, phone, email, city, comment); one to three phones and zero to two
addresses per row in the usual spellings, many invalid values, some quoted
cells, Cyrillic text.

crm: eight columns, as a CRM exports its customers (id, name, company,
phone, email, city, manager, created); mostly one phone and one address per
row, a few per cent invalid values.

spread: a CRM export under its own headers, one to three phones in three
columns ("Телефон", "Мобильный телефон", "Рабочий телефон") and up to two
addresses in two ("E-mail", "Эл. почта"); joined: the same rows with the
phones in one column "phone" and the addresses in one column "email".

UTF-8, CR LF line ends.
"""
import argparse
import random

CITIES = ["Москва", "Санкт-Петербург", "Казань", "Новосибирск", "Екатеринбург", "Калининград"]
FORMS = ["ООО", "АО", "ИП", "ЗАО"]
NAMES = ["Ромашка", "Вектор", "Север", "Альфа", "Заря", "Полюс", "Гранит", "Луч"]
COMMENTS = ["", "", "постоянный клиент", "звонить после 14:00", "VIP", "новый"]
PEOPLE = ["Иванов Иван", "Петрова Анна", "Сидоров Пётр", "Кузнецова Мария", "Смирнов Олег", "Волкова Елена"]
MANAGERS = ["Орлова", "Быков", "Зайцева", "Лебедев"]


def phone(r):
    a, b, c, d = r.randrange(900, 1000), r.randrange(1000), r.randrange(100), r.randrange(100)
    kind = r.randrange(10)
    if kind == 0:
        return f"{r.randrange(100):02d}-{r.randrange(100):02d}"  # too short
    if kind == 1:
        return f"+7 ({a}) {b:03d}-{c:02d}-{d:02d} доб. {r.randrange(100)}"  # too long
    return [f"+7 ({a}) {b:03d}-{c:02d}-{d:02d}", f"8 {a} {b:03d} {c:02d} {d:02d}", f"8{a}{b:03d}{c:02d}{d:02d}",
            f"{a}{b:03d}{c:02d}{d:02d}", f"7-{a}-{b:03d}-{c:02d}{d:02d}", f"+7{a}{b:03d}{c:02d}{d:02d}",
            f"8 ({a}) {b:03d}-{c:02d}-{d:02d}", f"+7 {a} {b:03d} {c:02d} {d:02d}"][kind - 2]


def email(r, row, k):
    kind = r.randrange(12)
    if kind == 0:
        return "нет почты"
    name = f"client{row}.{k}"
    if kind < 4:
        return f" {name.capitalize()}@Example.RU "
    return f"{name}@example.{r.choice(['ru', 'com', 'org'])}"


def many_rejects(r, rows, f):
    f.write("№\tИНН\tКомпания\tphone\temail\tГород\tКомментарий\r\n")
    for row in range(1, rows + 1):
        company = f"{r.choice(FORMS)} {r.choice(NAMES)}"
        if r.randrange(5) == 0:
            company = f'"{r.choice(FORMS)} ""{r.choice(NAMES)}"""'  # quoted, with inner quotes
        phones = r.choice([", ", "; ", ","]).join(phone(r) for _ in range(r.randint(1, 3)))
        emails = r.choice([", ", "; "]).join(email(r, row, k) for k in range(r.randint(0, 2)))
        f.write(f"{row}\t77{r.randrange(10**8):08d}\t{company}\t{phones}\t{emails}\t{r.choice(CITIES)}\t{r.choice(COMMENTS)}\r\n")


def valid_phone(r):
    while True:
        value = phone(r)
        if not value.endswith(tuple("0123456789")) or "доб" in value or len(value) < 10:
            continue
        return value


def crm(r, rows, f):
    f.write("id\tФИО\tКомпания\tphone\temail\tГород\tМенеджер\tСоздан\r\n")
    for row in range(1, rows + 1):
        roll = r.randrange(100)
        phones = valid_phone(r)
        emails = f"client{row}@example.{r.choice(['ru', 'com', 'org'])}"
        if roll < 3:
            phones = f"{r.randrange(100):02d}-{r.randrange(100):02d}"  # too short
        elif roll < 5:
            emails = "нет"
        elif roll < 8:
            phones += ", " + valid_phone(r)
        elif roll < 10:
            emails = ""
        company = f'{r.choice(FORMS)} "{r.choice(NAMES)}"'
        f.write(f"{100000 + row}\t{r.choice(PEOPLE)}\t{company}\t{phones}\t{emails}\t{r.choice(CITIES)}\t"
                f"{r.choice(MANAGERS)}\t2026-{r.randint(1, 12):02d}-{r.randint(1, 28):02d}\r\n")


def spread_or_joined(joined):
    def write(r, rows, f):
        if joined:
            f.write("id\tФИО\tphone\tКомпания\temail\tГород\r\n")
        else:
            f.write("id\tФИО\tТелефон\tКомпания\tМобильный телефон\tE-mail\tРабочий телефон\tЭл. почта\tГород\r\n")
        for row in range(1, rows + 1):
            phones = [valid_phone(r) for _ in range(r.choice([1, 1, 1, 2, 3]))] + ["", ""]
            emails = [email(r, row, k) for k in range(r.choice([0, 1, 1, 1, 2]))] + ["", ""]
            person, company, city = r.choice(PEOPLE), f'{r.choice(FORMS)} "{r.choice(NAMES)}"', r.choice(CITIES)
            if joined:
                f.write(f"{row}\t{person}\t{', '.join(p for p in phones if p)}\t{company}\t"
                        f"{', '.join(e for e in emails if e)}\t{city}\r\n")
            else:
                f.write(f"{row}\t{person}\t{phones[0]}\t{company}\t{phones[1]}\t{emails[0]}\t{phones[2]}\t"
                        f"{emails[1]}\t{city}\r\n")
    return write


PROFILES = {"many-rejects": many_rejects, "crm": crm, "spread": spread_or_joined(False),
            "joined": spread_or_joined(True)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("rows", type=int)
    parser.add_argument("output")
    parser.add_argument("seed", type=int, nargs="?", default=20261215)
    parser.add_argument("--profile", choices=sorted(PROFILES), default="many-rejects")
    args = parser.parse_args()
    r = random.Random(args.seed)
    with open(args.output, "w", encoding="utf-8", newline="") as f:
        PROFILES[args.profile](r, args.rows, f)


if __name__ == "__main__":
    main()
