// The program's change history, newest first, as the change-history window
// shows it. Descriptions start in a fixed column; a bracketed note names the
// ERP list or form where the module is called.
#include "host/changelog.h"

// The text goes unchanged into a read-only, monospace editor that does not wrap, so the spaces
// inside the literal are what line up the columns.
QString ChangeHistoryText()
{
    // The raw literal keeps every line break and leading space as written and ends at the first
    // close parenthesis followed by a double quote, so no entry may contain that pair. fromUtf8
    // decodes the Polish letters, which requires this source file to be saved as UTF-8.
    return QString::fromUtf8(R"(QZ ChangeLog
--------------

2025-05-07    v2025.3.1.2116: all:         Zlikwidowano błąd zawieszania się po zakończeniu programu

2025-03-18    v2025.2.1.2112: pdf2vat:     Poprawiono odczyt numeru rachunku z faktur Play
              v2025.2.1.2112: razoziz:     Obsługa nowego formatu wyciągów MT940                 [Kasa/Bank]

2025-01-11    v2025.1.1.2107: pdf2vat:     Wprowadzono import faktur Tauron z załącznikami

2024-11-05    v2024.8.1.2093: falcon2vat:  Odnawianie sesji Optimy po każdych 100 dokumentach    [Rejestr VAT]

2024-08-14    v2024.6.1.2071: importRCP2:  Nowy moduł: import pliku csv (RCP) jako PZ           [Lista PZ]

2024-05-22    v2024.4.1.2050: xml_import:  Kontrola duplikatów numerów obcych przed zapisem
                                           dokumentu                                         [Lista FA]

2024-02-09    v2024.2.1.2031: mc2vat:      Nowy moduł: import plików MC do rejestru VAT          [Rejestr VAT]

2023-10-16    v2023.5.1.1988: all:         Przycisk "Wyślij logi" w oknie wyboru funkcji

2023-06-27    v2023.3.1.1952: pdf2vat:     Nowy moduł: import faktur zakupu z plików PDF         [Rejestr VAT]

2023-01-30    v2023.1.1.1910: kamsoft:     Import rejestru z plików DBF systemu Kamsoft          [Rejestr VAT]

2022-09-12    v2022.4.1.1871: emailnotif:  Notyfikacja emailowa o braku faktur zakupu            [Lista PZ]

2022-03-03    v2022.2.1.1822: batchfa:     Zbiorcze wysyłanie faktur emailem                     [Lista FA]

2021-10-21    v2021.5.1.1760: rcp:         Import czasu pracy z RCP jako dokumenty PZ            [Lista PZ]

2021-04-08    v2021.2.1.1701: crm:         Wyodrębnianie zadań cyklicznych CRM                   [Lista zadań]

2020-11-19    v2020.6.1.1644: zzdok:       Zbiorcze zatwierdzanie dokumentów                     [Lista FA]

2020-06-02    v2020.3.1.1590: varar:       Import paragonów z bazy PCMarket                      [Lista PA]

2019-12-10    v2019.7.1.1533: petrax:      Import WZ z plików XML systemu Petrax                 [Lista WZ]

2019-05-15    v2019.3.1.1471: all:         Okno wyboru funkcji z opisami i historią zmian

2018-10-01    v2018.5.1.1402: razoziz:     Nowy moduł: import wyciągów bankowych                 [Kasa/Bank]

2018-02-26    v2018.1.1.1337: wfmag:       Import rejestru VAT z plików XML WF-Mag               [Rejestr VAT]

2017-07-11    v2017.4.1.1260: subiekt:     Import rejestru VAT z plików EPP Subiekta GT          [Rejestr VAT]

2016-11-29    v2016.6.1.1178: softmedica:  Import rejestru VAT z plików XML SoftMedica           [Rejestr VAT]

2016-03-14    v2016.2.1.1092: imppoz:      Import i eksport pozycji dokumentu                    [Formularz FA]

2015-08-03    v2015.4.1.0925: prp:         Proporcjonalne rabaty pozycji                         [Formularz FA]

2015-01-20    v2015.1.1.0760: all:         Tryb DEBUG i SUPER DEBUG zapisywany w pliku debug.txt

2014-06-16    v1.2.0.0561:    xml_import:  Import dokumentów z plików XML                        [Lista FA]

2014-01-04    v1.1.0.404:     all:         Pierwsza wersja programu: wywołanie z wydruku Optimy
)");
}
