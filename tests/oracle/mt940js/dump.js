// Reads an MT940 file with mt940js and prints its statements' operations as
// JSON lines: value date, entry date, signed amount, type, reference, and the
// part after "//"; then opening and closing balance. The file's 8-bit letters
// do not matter for these fields, so it is read byte for byte.
'use strict';
const fs = require('fs');
const mt940 = require('mt940js');

function day(d) {
  if (!d) return '';
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

const text = fs.readFileSync(process.argv[2], 'latin1');
const statements = new mt940.Parser().parse(text);
for (const s of statements) {
  for (const t of s.transactions) {
    console.log(JSON.stringify({
      date: day(t.date), entryDate: day(t.entryDate), amount: t.amount, type: t.transactionType,
      reference: t.reference, bankReference: t.bankReference || '',
    }));
  }
  console.log(JSON.stringify({ opening: s.openingBalance, closing: s.closingBalance }));
}
