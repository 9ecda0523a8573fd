// The VAT_R import of 10,000 documents (and of 40,000) into a fresh SQLite
// company database, beside the same rows by plain inserts (bench/baseline.h).
// Run: build-bench/bench/vatr_import_bench (--n 1000 for a quick run;
// --gbench for the Google Benchmark functions, QZ_BENCH_DOCS=1000 for theirs).
//
// The import runs with the program log off, a cost outside the database path
// that the plain inserts do not have. Its lookups (contractor by tax id, duplicate
// check), the contractor and payment-form lookups of the session and the
// numbering of the entries are part of the measured import; the plain side
// only inserts. A third run issues the import's own statements straight
// through the SQLite API, to show how much of the import is SQLite's work.
#include "bench/baseline.h"
#include "bench/bench_main.h"
#include "bench/vatr_fixture.h"
#include "core/globals.h"
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "vat_import/vatr2vat.h"

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QSqlDriver>

#ifndef QZ_BENCH_DOCS
#define QZ_BENCH_DOCS 10000
#endif
namespace {

// QZ_BENCH_DOCS in the environment overrides the compiled count (quick profiling runs).
const int kDocs = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_DOCS", &ok);
    return ok && n > 0 ? n : QZ_BENCH_DOCS;
}();
using vatrbench::FreshCompany;
using vatrbench::kContractors;
using vatrbench::Nip;

// Each iteration times `run` alone on a fresh company.
template <class Run>
void OnFreshCompany(benchmark::State& state, Run run)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<FreshCompany>(kDocs);
        state.ResumeTiming();
        run(*f);
        state.PauseTiming();
        f->db = QSqlDatabase();
        DM->AC.Close();
        f.reset();
        state.ResumeTiming();
    }
    state.counters["docs"] = kDocs;
}

void ImportVatR(FreshCompany& f)
{
    TVatRImport e;
    e.LogToProgramLog = false;
    e.SetLogin(f.login);
    e.WczytajPlik(f.file);
    e.SprawdzLiczbePol();
    e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
}

// The import, or the same rows (entry, two rate lines, and the entry's
// payment in the cash and bank schedule, which the ERP writes with every
// entry that has a payment form) by plain inserts, on a fresh company.
double Run(int n, qzbench::Side side)
{
    auto f = std::make_unique<FreshCompany>(n);
    const double s = qzbench::Seconds([&] {
        if (side == qzbench::Side::Import)
            ImportVatR(*f);
        else
            qzbench::PlainVatEntries(f->db, n, 2);
    });
    f->db = QSqlDatabase();
    DM->AC.Close();
    return s;
}
QZ_COMPARISON("vatr", QZ_BENCH_DOCS, Run);

void BM_VatRImport(benchmark::State& state)
{
    OnFreshCompany(state, [](FreshCompany& f) { ImportVatR(f); });
}

// The statements the import runs for each document, straight through the
// SQLite API with no object model and no value conversions: the tax-id lookup
// and the duplicate check of the data module, the contractor and
// payment-form reads of the session, a savepoint around each document, the
// entry-number check, the three inserts, and a commit every 20 documents.
// This is SQLite's own share of the import.
void BM_ImportStatementsRaw(benchmark::State& state)
{
    OnFreshCompany(state, [](FreshCompany& f) {
        sqlite3* h = *static_cast<sqlite3* const*>(f.db.driver()->handle().constData());
        qzbench::RawStatements raw;
        auto prepare = [&raw, h](const char* sql) { return raw.Prepare(h, sql); };
        sqlite3_stmt* kntNip = prepare("select * from CDN.Kontrahenci where Knt_Nieaktywny=0 and Knt_nip = ? "
                                       "order by Knt_PodatekVat desc, Knt_ZakazDokumentowHaMag asc");
        sqlite3_stmt* dup = prepare("select VaN_VaNID from CDN.VatNag where VaN_Rejestr=? and VaN_KntNipE=? and "
                                    "VaN_Dokument=? and VaN_RazemNetto=?");
        sqlite3_stmt* knt = prepare("select * from CDN.Kontrahenci where Knt_NIP = ? order by Knt_KntId limit 1");
        sqlite3_stmt* fpl = prepare("select * from CDN.FormyPlatnosci where FPl_Nazwa = ? order by FPl_FPlId limit 1");
        sqlite3_stmt* number = prepare("select count(*) from CDN.VatNag where VaN_IdentKsieg = ?");
        sqlite3_stmt* begin = prepare("SAVEPOINT qz_doc");
        sqlite3_stmt* release = prepare("RELEASE qz_doc");
        sqlite3_stmt* nag = prepare(
            "insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_DataWys, VaN_DataOpe, VaN_DataZap, "
            "VaN_Termin, VaN_PodID, VaN_KntNipE, VaN_KntNazwa1, VaN_FPlId, VaN_RazemNetto, VaN_RazemVAT, "
            "VaN_RazemBrutto, VaN_IdentKsieg, VaN_TS_Zal, VaN_TS_Mod) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        sqlite3_stmt* tab = prepare("insert into CDN.VatTab (VaT_VaNID, VaT_Lp, VaT_Stawka, VaT_Flaga, VaT_Netto, "
                                    "VaT_VAT, VaT_Brutto, VaT_NettoSys, VaT_VATSys, VaT_BruttoSys) "
                                    "values (?,?,?,?,?,?,?,?,?,?)");
        sqlite3_stmt* beginTx = prepare("BEGIN");
        sqlite3_stmt* commitTx = prepare("COMMIT");
        auto text = [](sqlite3_stmt* st, int i, const QByteArray& v) {
            sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        };
        auto run = [](sqlite3_stmt* st) {
            int n = 0;
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    n += sqlite3_column_type(st, i) == SQLITE_TEXT ? sqlite3_column_bytes(st, i) : 1;
            sqlite3_reset(st);
            return n;
        };
        const QByteArray date = "2025-03-01 00:00:00.000";
        const QByteArray reg = QString("SPRZEDAŻ").toUtf8();
        run(beginTx);
        for (int d = 0; d < kDocs; ++d) {
            if (d > 0 && d % 20 == 0) {
                run(commitTx);
                run(beginTx);
            }
            const QByteArray nip = Nip(d % kContractors).toUtf8();
            const QByteArray doc = QString("FV/%1/2025").arg(d + 1).toUtf8();
            text(kntNip, 1, nip);
            run(kntNip);
            text(dup, 1, reg);
            text(dup, 2, nip);
            text(dup, 3, doc);
            sqlite3_bind_double(dup, 4, 150.0);
            run(dup);
            text(knt, 1, nip);
            run(knt);
            text(fpl, 1, QString("gotówka").toUtf8());
            run(fpl);
            run(begin);
            const QByteArray ident = QString("SPRZEDAŻ/%1/2025").arg(d + 1).toUtf8();
            text(number, 1, ident);
            run(number);
            sqlite3_bind_int(nag, 1, 2);
            text(nag, 2, reg);
            text(nag, 3, doc);
            for (int i : {4, 5, 6})
                text(nag, i, date);
            text(nag, 7, "2025-03-15 00:00:00.000");
            sqlite3_bind_int(nag, 8, d % kContractors + 2);
            text(nag, 9, nip);
            text(nag, 10, "Kontrahent");
            sqlite3_bind_int(nag, 11, 1);
            sqlite3_bind_double(nag, 12, 150.0);
            sqlite3_bind_double(nag, 13, 27.0);
            sqlite3_bind_double(nag, 14, 177.0);
            text(nag, 15, ident);
            text(nag, 16, date);
            text(nag, 17, date);
            run(nag);
            const qint64 id = sqlite3_last_insert_rowid(h);
            const double lines[2][8] = {{23.0, 2, 100.0, 23.0, 123.0, 100.0, 23.0, 123.0},
                                        {8.0, 2, 50.0, 4.0, 54.0, 50.0, 4.0, 54.0}};
            for (int l = 0; l < 2; ++l) {
                sqlite3_bind_int64(tab, 1, id);
                sqlite3_bind_int(tab, 2, l + 1);
                for (int i = 0; i < 8; ++i)
                    sqlite3_bind_double(tab, 3 + i, lines[l][i]);
                run(tab);
            }
            run(release);
        }
        run(commitTx);
        raw.FinalizeAll();
    });
}

BENCHMARK(BM_VatRImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportStatementsRaw)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
