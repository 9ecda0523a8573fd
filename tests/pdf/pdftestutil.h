#pragma once
// Small helpers for the reader's tests: PDF files written byte for byte,
// imports from memory with their log, and dumps of a page's runs.
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"
#include "tests/testsupport.h"  // how test messages show Qt text

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// One object: its number and the text between "obj" and "endobj".
using TestObj = std::pair<int, QByteArray>;

// "%PDF-1.4", the objects, a classic table (one subsection from 0), a trailer
// with /Size, /Root 1 0 R and `trailerExtra`, "startxref" and "%%EOF".
QByteArray BuildPdf(const std::vector<TestObj>& objs, const QByteArray& trailerExtra = QByteArray());

// A stream object's body: "<< dict /Length n >>\nstream\n" data "\nendstream".
QByteArray StreamBody(const QByteArray& data, const QByteArray& dict = QByteArray());

// zlib-compressed bytes.
QByteArray Zip(const QByteArray& data);

// A one-page file: catalog 1, pages 2, page 3 with inline resources (font F1
// = object 5, a simple WinAnsi font, plus `extraResources`), content 4, and
// `more` objects from number 6 on.
QByteArray OnePagePdf(const QByteArray& content, const QByteArray& extraResources = QByteArray(),
                      const std::vector<TestObj>& more = {});

struct TestImport {
    std::unique_ptr<TPDFimp> imp = std::make_unique<TPDFimp>();
    QStringList log;
    QString error; // the message of an error raised by the import
    PPDFEL Page(int k = 1) { return imp->PageContent(k); }
    bool Logged(const QString& part) const;
};
TestImport ImportPdf(const QByteArray& pdf, int logLevel = 1, bool firstPageOnly = false, bool reverseY = false);

// The runs of a page, one line each: text "@" x "," y "#" btIdx, or text alone
// for a run without a position.
QStringList DumpRuns(const TPDFel* page);
// The fields of a page, one line each: text "@" x "," y "#" idx.
QStringList DumpFields(const TPDFel* page);
