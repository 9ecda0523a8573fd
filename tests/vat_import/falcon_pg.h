#pragma once
// A Falcon sales database on the test PostgreSQL cluster (started by
// scripts/test.sh, found through QZ_TEST_PGHOST and friends): a fresh
// database per test with the seven tables the import's queries read.
#include <QString>
#include <QStringList>

namespace falcontest {

struct Serwer {
    QString host;      // the socket folder
    QString port;
    QString user;
    QString password;
    bool ok = false;
};

// The cluster of the environment; also sets PGPORT for libpq (the import
// names no port). `ok` is false when the environment names none.
Serwer Z_Srodowiska();

// Creates a database with the tables and runs `inserts` in it; returns its
// name. Dropped by Usun.
QString Utworz(const Serwer& s, const QStringList& inserts);
void Usun(const Serwer& s, const QString& baza);
// Runs statements in the database (test data added later).
void Wykonaj(const Serwer& s, const QString& baza, const QStringList& sql);
// One value through psql, the independent client.
QString Psql(const Serwer& s, const QString& baza, const QString& sql);

// The sample documents (see falcon_pg.cpp) for date 2025-03-01.
QStringList Przyklad();

}  // namespace falcontest

// Skips the test when there is no cluster, except in CI where it must be.
#define FALCON_SERWER(var)                                                                   \
    const falcontest::Serwer var = falcontest::Z_Srodowiska();                               \
    if (!var.ok) {                                                                           \
        if (qEnvironmentVariable("CI") == "true")                                            \
            FAIL() << "QZ_TEST_PGHOST is not set: scripts/test.sh starts the cluster";       \
        GTEST_SKIP() << "no PostgreSQL test cluster (QZ_TEST_PGHOST)";                       \
    }
