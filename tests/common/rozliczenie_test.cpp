#include "common/rozliczenie.h"
#include "platform/shell/window_registry.h"

#include <gtest/gtest.h>

// A clean run says "Przetwarzanie zakończone." with its counts; anything
// refused, unreadable, unaccounted or stopped turns the end into a warning
// that names the first reasons, and the one-line account reads back.
TEST(RozliczenieImportu, OnlyACleanRunEndsInSuccessAndEveryOtherNamesWhy)
{
    TRozliczenieImportu r;
    r.Przeczytano(3);
    r.Zaksiegowano(2);
    r.JuzByl("dokument FV 1", "zaimportowany 2026-12-14 10:00:00", 4);
    EXPECT_TRUE(r.Czyste());
    EXPECT_TRUE(r.TekstOkna().startsWith("Przetwarzanie zakończone.\n"));
    EXPECT_EQ(r.Linie().value(0), "Rozliczenie importu: przeczytano 3, zaksięgowano 2, już były 1, odrzucono 0, zmieniono 0.");
    EXPECT_TRUE(r.Linie().contains("Już było: dokument FV 1 (wiersz 4): zaimportowany 2026-12-14 10:00:00"));

    TLiczbyRozliczenia l;
    ASSERT_TRUE(CzytajLinieRozliczenia("2026-12-14 10:00:00.000 " + r.Podsumowanie(), l));
    EXPECT_EQ(l.Przeczytano, 3);
    EXPECT_EQ(l.Zaksiegowano, 2);
    EXPECT_EQ(l.JuzByly, 1);
    EXPECT_FALSE(CzytajLinieRozliczenia("Przetwarzanie zakończone.", l));

    struct Przypadek {
        const char* nazwa;
        std::function<void(TRozliczenieImportu&)> zrob;
        const char* wOknie;
    };
    const Przypadek przypadki[] = {
        {"refused", [](TRozliczenieImportu& x) { x.Przeczytano(); x.Odrzucono("operacja 2", "kwota \"1,2x\"", 17); },
         "operacja 2 (wiersz 17): kwota \"1,2x\""},
        {"unaccounted", [](TRozliczenieImportu& x) { x.Przeczytano(2); x.Zaksiegowano(); }, "Nierozliczone (błąd importu): 1"},
        {"unreadable", [](TRozliczenieImportu& x) { x.NieOdczytano("plik a.txt", "uszkodzony"); }, "Nie odczytano: plik a.txt: uszkodzony"},
        {"stopped", [](TRozliczenieImportu& x) { x.Przeczytano(5); x.Zaksiegowano(2); x.Przerwano(); }, "przerwane"},
        {"batch undone", [](TRozliczenieImportu& x) { x.Przeczytano(20); x.Cofnieto(20, "baza zajęta"); },
         "20 rekordów wycofanych: baza zajęta"},
        {"stopped by a full disk",
         [](TRozliczenieImportu& x) { x.Przeczytano(7); x.Zaksiegowano(4); x.Zatrzymano("Brak miejsca na dysku."); },
         "Nie zaksięgowano (przeczytane przed błędem): 3"},
    };
    for (const auto& p : przypadki) {
        TRozliczenieImportu x;
        p.zrob(x);
        EXPECT_FALSE(x.Czyste()) << p.nazwa;
        EXPECT_FALSE(x.TekstOkna().contains("Przetwarzanie zakończone.")) << p.nazwa;
        EXPECT_TRUE(x.TekstOkna().contains(QString::fromUtf8(p.wOknie))) << p.nazwa << ": " << x.TekstOkna().toStdString();
    }
    // A stop settles what was read: nothing unaccounted.
    TRozliczenieImportu s;
    s.Przeczytano(5);
    s.Zaksiegowano(2);
    s.Przerwano();
    EXPECT_EQ(s.Nierozliczone(), 0);
}

// Only the first of many are named, with how many more.
TEST(RozliczenieImportu, ManyRefusalsAreNamedUpToTheLimitAndCounted)
{
    TRozliczenieImportu r;
    for (int i = 1; i <= 25; ++i) {
        r.Przeczytano();
        r.Odrzucono("wiersz", "zły", i);
    }
    const QStringList l = r.Linie();
    EXPECT_EQ(l.filter("Odrzucono: wiersz").size(), TRozliczenieImportu::Wymienione);
    EXPECT_TRUE(l.contains("Odrzucono: … i 15 innych rekordów"));
    EXPECT_TRUE(r.TekstOkna().contains("(pełna lista w logu)"));
    EXPECT_EQ(r.Odrzucone(), 25);
}

// A run stopped while a batch of written documents was still open: the
// batch commits (or is undone) after the stop, and each record is settled
// once, so the account never turns negative.
TEST(RozliczenieImportu, ABatchSettledAfterTheStopIsCountedOnce)
{
    TRozliczenieImportu r;
    r.Przeczytano(100);
    r.Zaksiegowano(10);  // an earlier batch
    r.Przerwano();       // 89 written in the open batch, 1 read and not reached
    r.Zaksiegowano(89);  // the open batch commits as the run ends
    EXPECT_EQ(r.Nierozliczone(), 0);
    EXPECT_FALSE(r.TekstOkna().contains("Nierozliczone")) << r.TekstOkna().toStdString();
    EXPECT_TRUE(r.Linie().contains(QString::fromUtf8(
        "Przerwano na żądanie użytkownika: nie przetworzono 1 przeczytanego rekordu ani dalszej części źródła.")))
        << r.Linie().join('\n').toStdString();

    TRozliczenieImportu u;
    u.Przeczytano(30);
    u.Przerwano();
    u.Cofnieto(20, "baza zajęta");  // the open batch could not commit
    u.Przerwano();                  // a second stop settles nothing again
    u.Zatrzymano("Brak miejsca na dysku.");
    EXPECT_EQ(u.Nierozliczone(), 0);
    EXPECT_EQ(u.Odrzucone(), 20);
    EXPECT_TRUE(u.Linie().contains(QString::fromUtf8("Import zatrzymany przez błąd: Brak miejsca na dysku. Nie "
                                                     "zaksięgowano 10 przeczytanych rekordów ani dalszej części "
                                                     "źródła.")))
        << u.Linie().join('\n').toStdString();
}

// A run the program stopped (its window closed because a later call from the
// ERP ended) names that reason, not the user, in the box and in the log.
TEST(RozliczenieImportu, AStopByTheProgramNamesItsReasonInsteadOfTheUser)
{
    const QString powod = QString::fromUtf8("okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z Optimy");
    SetClosingReason(powod);
    TRozliczenieImportu r;
    r.Przeczytano(5);
    r.Zaksiegowano(2);
    r.Przerwano();
    SetClosingReason(QString());
    EXPECT_EQ(r.PowodPrzerwania(), powod);
    EXPECT_TRUE(r.TekstOkna().startsWith("Przetwarzanie przerwane: " + powod + ".")) << r.TekstOkna().toStdString();
    EXPECT_FALSE(r.TekstOkna().contains(QString::fromUtf8("żądanie użytkownika")));
    EXPECT_TRUE(r.Linie().contains("Przerwano (" + powod +
                                   QString::fromUtf8("): nie przetworzono 3 przeczytanych rekordów ani dalszej "
                                                     "części źródła.")))
        << r.Linie().join('\n').toStdString();

    TRozliczenieImportu u;  // the user's own stop, with no program reason
    u.Przeczytano(1);
    u.Przerwano();
    EXPECT_TRUE(u.TekstOkna().startsWith(QString::fromUtf8("Przetwarzanie przerwane na żądanie użytkownika.")));
}
