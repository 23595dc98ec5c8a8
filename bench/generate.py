#!/usr/bin/env python3
"""Writes a deterministic contact table of N rows, as a spreadsheet would copy it.

    generate.py ROWS OUTPUT [SEED]

Seven columns (row number, taxpayer number, company, phone, email, city,
comment); one to three phones and zero to two addresses per row in the usual
spellings, some invalid values, some quoted cells, Cyrillic text. UTF-8, CR LF.
"""
import random
import sys

CITIES = ["Москва", "Санкт-Петербург", "Казань", "Новосибирск", "Екатеринбург", "Калининград"]
FORMS = ["ООО", "АО", "ИП", "ЗАО"]
NAMES = ["Ромашка", "Вектор", "Север", "Альфа", "Заря", "Полюс", "Гранит", "Луч"]
COMMENTS = ["", "", "постоянный клиент", "звонить после 14:00", "VIP", "новый"]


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


def main():
    rows, output = int(sys.argv[1]), sys.argv[2]
    r = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20261215)
    with open(output, "w", encoding="utf-8", newline="") as f:
        f.write("№\tИНН\tКомпания\tphone\temail\tГород\tКомментарий\r\n")
        for row in range(1, rows + 1):
            company = f"{r.choice(FORMS)} {r.choice(NAMES)}"
            if r.randrange(5) == 0:
                company = f'"{r.choice(FORMS)} ""{r.choice(NAMES)}"""'  # quoted, with inner quotes
            phones = r.choice([", ", "; ", ","]).join(phone(r) for _ in range(r.randint(1, 3)))
            emails = r.choice([", ", "; "]).join(email(r, row, k) for k in range(r.randint(0, 2)))
            f.write(f"{row}\t77{r.randrange(10**8):08d}\t{company}\t{phones}\t{emails}\t{r.choice(CITIES)}\t{r.choice(COMMENTS)}\r\n")


if __name__ == "__main__":
    main()
