#!/usr/bin/python3
# Writes vk_przyklad.xls, the demo's sample sheet for "Import VAT i DK", with
# Debian's python3-xlwt: three purchase invoices of the demo company's farmer
# booked on the demo chart of accounts. Run: /usr/bin/python3 make_xls2vk_sample.py
# Its dates are texts of the year 2025 in two forms: `optima-sim init` writes
# the sheet with the year of its accounting year in their place, as a
# posting goes only into the year its date lies in.
import os
import xlwt

here = os.path.dirname(os.path.abspath(__file__))
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Arkusz1')
rows = [
    ['Numer dokumentu', 'NIP', 'Brutto', 'Data przyjęcia', 'Data zakupu', 'Data wystawienia', 'Termin płatności',
     'Forma płatności', 'Konto 4', 'Stawka VAT', 'Netto', 'VAT', 'Opis'],
    ['FV/ROL/11', '812-123-45-67', 1230.0, '2025-03-04', '2025-03-03', '2025-03-03', '2025-03-17',
     'przelew', '401-001-1234567', '23', 1000.0, 230.0, 'Nawozy'],
    [],
    ['FV/ROL/12', '812-123-45-67', 654.0, '2025-03-06', '2025-03-05', '2025-03-05', '2025-03-19', 'przelew',
     '401-001-1234567', '23', 400.0, 92.0, 'Środki ochrony roślin'],
    ['', '', '', '', '', '', '', '', '401-001-1234567', '8', 150.0, 12.0, 'Nasiona'],
    [],
    ['FV/ROL/13', '8121234567', 108.0, '06.03.2025', '05.03.2025', '05.03.2025', '12.03.2025', 'gotówka',
     '401-001-1234567', '8', 100.0, 8.0, 'Worki'],
]
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v == '':
            continue
        ws.write(r, c, v)
wb.save(os.path.join(here, 'vk_przyklad.xls'))
