// The same job in DuckDB, as the Miller and pandas versions do it: both lists
// split at "," or ";", one row per phone and address, phones brought to 11
// digits starting with 7, addresses trimmed and lower-cased, invalid values
// emptied, rows with neither dropped, every field quoted.
//   node duckdb_convert.cjs INPUT OUTPUT   (@duckdb/node-api from NODE_PATH)
const { DuckDBInstance } = require('@duckdb/node-api');

const quoted = (text) => "'" + text.replaceAll("'", "''") + "'";
const name = (column) => '"' + column.replaceAll('"', '""') + '"';

async function main() {
  const [input, output] = process.argv.slice(2);
  const source = `read_csv(${quoted(input)}, delim = '\t', header = true, all_varchar = true, quote = '"', escape = '"')`;
  const connection = await (await DuckDBInstance.create(':memory:')).connect();
  const columns = (await connection.runAndReadAll(`DESCRIBE SELECT * FROM ${source}`)).getRows().map((row) => row[0]);
  const phone = columns.findLast((c) => c.toLowerCase() === 'phone');
  const email = columns.findLast((c) => c.toLowerCase() === 'email');
  const digits = `regexp_replace(p, '[^0-9]', '', 'g')`;
  const select = columns.map((c) => {
    if (c === phone) {
      return `CASE WHEN length(${digits}) = 10 THEN '7' || ${digits}
                   WHEN length(${digits}) = 11 AND left(${digits}, 1) IN ('7', '8') THEN '7' || substr(${digits}, 2)
                   ELSE '' END AS ${name(c)}`;
    }
    if (c === email) return `CASE WHEN contains(lower(trim(e)), '@') THEN lower(trim(e)) ELSE '' END AS ${name(c)}`;
    return name(c);
  });
  await connection.run(`
    COPY (
      SELECT * FROM (
        SELECT ${select.join(', ')} FROM (
          SELECT *, unnest(string_split(replace(trim(coalesce(${name(phone)}, '')), ';', ','), ',')) AS p FROM ${source}
        ) AS phones, LATERAL (SELECT unnest(string_split(replace(trim(coalesce(phones.${name(email)}, '')), ';', ','), ',')) AS e)
      ) WHERE ${name(phone)} <> '' OR ${name(email)} <> ''
    ) TO ${quoted(output)} (FORMAT csv, FORCE_QUOTE *, HEADER true)`);
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
