// The document import windows reached the way a user reaches them: every ERP
// document list that offers "Import z plików XML" opens TFrmXML_import with
// the list's document kind in RDOK; the goods-issue list also the Petrax import.
#include "host/dispatch_table.h"
#include "tests/host/dispatch_fixture.h"
#include "trade/documents/xmlimport.h"
#include "trade/documents/xmlimport2.h"

#include <QPixmap>
#include <QPushButton>

using namespace dispatchtest;

namespace {

class TradeWindows : public DispatchTest {
protected:
    // The 1-based place of a window class among the functions of a window id.
    static int Choice(uint32_t id, const QString& cls)
    {
        const DispatchEntry* e = FindDispatchEntry(id);
        if (!e)
            return 0;
        for (size_t i = 0; i < e->functions.size(); ++i)
            if (e->functions[i].windowClass == cls)
                return int(i) + 1;
        return 0;
    }
};

TEST_F(TradeWindows, EveryXmlImportListOpensTheWindowWithItsKind)
{
    const QList<QPair<int, QString>> ids = {{25001, "302000"}, {25012, "0"},      {25021, "306000"}, {25023, "307000"},
                                            {25031, "303000"}, {25040, "308000"}, {25041, "309000"}, {25043, "317000"},
                                            {29045, "305000"}, {29046, "301000"}, {29109, "320000"}};
    for (const auto& pair : ids) {
        // Plain copies: a lambda below uses them (clang cannot capture bindings).
        const int id = pair.first;
        const QString kind = pair.second;
        const int n = Choice(uint32_t(id), "TFrmXML_import");
        ASSERT_GT(n, 0) << id;
        NewContext(id);
        QString rdok, title, cls;
        ModalDriver driver({Press(n), [&](QWidget* w) {
                                cls = w->metaObject()->className();
                                if (auto* f = qobject_cast<TFrmXML_import*>(w)) {
                                    rdok = f->RDOK->text();
                                    const QString s = qEnvironmentVariable("QZ_TRADE_SCREENSHOT_PNG");
                                    if (!s.isEmpty() && id == 25021)
                                        w->grab().save(QString(s).replace(".png", "_xml.png"), "PNG");
                                    title = f->windowTitle();
                                    EXPECT_EQ(f->Engine().RodzajOkna(), kind.toInt()) << id;
                                }
                                w->close();
                            }});
        PokazOkno("x");
        FreeModuleWindows();  // eleven windows of one class: each freed before the next
        EXPECT_EQ(cls, "TFrmXML_import") << id;
        EXPECT_EQ(rdok, kind) << id;
        EXPECT_TRUE(title.startsWith("Import Dokumentów z pliku XML     v")) << title.toStdString();
    }
}

TEST_F(TradeWindows, GoodsIssueListAlsoOffersThePetraxImport)
{
    const int n = Choice(25021, "TFrmXML_import2");
    ASSERT_EQ(n, 2);
    NewContext(25021);
    QString rdok, cls, importuj;
    // QZ_TRADE_SCREENSHOT_PNG names a file for a picture of the window (to be looked at by eye).
    const QString shot = qEnvironmentVariable("QZ_TRADE_SCREENSHOT_PNG");
    ModalDriver driver({Press(n), [&](QWidget* w) {
                            cls = w->metaObject()->className();
                            if (auto* f = qobject_cast<TFrmXML_import2*>(w)) {
                                rdok = f->RDOK->text();
                                importuj = f->Importuj_dok->text();
                            }
                            if (!shot.isEmpty())
                                w->grab().save(shot, "PNG");
                            w->close();
                        }});
    PokazOkno("x");
    EXPECT_EQ(cls, "TFrmXML_import2");
    EXPECT_EQ(rdok, "306000");
    EXPECT_EQ(importuj, "Importuj dokumenty");
}

}  // namespace
