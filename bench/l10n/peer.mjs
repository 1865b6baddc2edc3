// The reference formatter's side of vyr-bench-l10n: formats the same catalog
// the same number of times and prints one JSON line per locale.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { FluentBundle, FluentResource } from "@fluent/bundle";

const here = dirname(fileURLToPath(import.meta.url));
const iterations = Number(process.argv[2] ?? 1000000);
const samples = (process.argv[3] ?? "0,1,2,1234").split(",").map(Number);

for (const locale of ["en", "fr"]) {
  const bundle = new FluentBundle(locale);
  const errors = bundle.addResource(new FluentResource(readFileSync(join(here, "catalog", `${locale}.ftl`), "utf8")));
  if (errors.length) throw new Error(`${locale}: ${errors.join("; ")}`);
  const message = bundle.getMessage("new-messages");
  const run = (n) => {
    let size = 0;
    for (let i = 0; i < n; i++) size += bundle.formatPattern(message.value, { count: i % 2000, name: "Anna" }).length;
    return size;
  };
  run(Math.min(iterations, 20000));
  const start = process.hrtime.bigint();
  const size = run(iterations);
  const ns = Number(process.hrtime.bigint() - start);
  const texts = samples.map((count) => bundle.formatPattern(message.value, { count, name: "Anna" }));
  console.log(JSON.stringify({ locale, iterations, ns, size, samples: texts }));
}
