#!/usr/bin/python3
# Writes rabaty_przyklad.xls, the demo's sample workbook for "Import Rabatów i
# atrybutów", with Debian's python3-xlwt: discounts of the demo company's
# customer and wholesalers' group on its goods, and goods attribute values.
# Run: /usr/bin/python3 make_rabaty_sample.py
import os
import xlwt

here = os.path.dirname(os.path.abspath(__file__))


def put(ws, rows):
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is not None:
                ws.write(r, c, v)


wb = xlwt.Workbook(encoding='utf-8')
put(wb.add_sheet('Rabaty'), [
    ['Lp', 'TypRabatu', 'KodKontrahenta', 'GrupaKontrahentow', 'KodTowaru', 'GrupaTowarow', 'RabatuProcent',
     'StalaCena', 'Waluta', 'Opis'],
    [1, 1, None, 'HURTOWNIE', None, None, 5, None, 'PLN', 'Hurtownie - rabat ogólny'],
    [2, 2, 'KLIENT-PL', None, None, None, 6, None, 'PLN', 'Klient krajowy - rabat ogólny'],
    [3, 4, None, 'HURTOWNIE', 'KAWA250', None, 8, None, 'PLN', 'Kawa dla hurtowni'],
    [4, 5, 'KLIENT-PL', None, None, 'SPOZYWCZE', '12,5', None, 'PLN', 'Spożywcze dla klienta krajowego'],
    [5, 8, None, None, 'HERB100', None, 4, None, 'PLN', 'Herbata - promocja'],
    [6, 11, None, None, 'CUKIER1', None, None, 4.99, 'PLN', 'Cukier - cena stała'],
])
put(wb.add_sheet('AtrybutyElem'), [
    ['Lp', 'KodAtrybutu', 'KodTowaru', 'KodKontrahenta', 'Wartosc'],
    [1, 'CECHA1', 'KAWA250', None, 'arabica'],
    [2, 'CECHA1', 'HERB100', 'KLIENT-PL', 'liściasta'],
])
wb.save(os.path.join(here, 'rabaty_przyklad.xls'))
