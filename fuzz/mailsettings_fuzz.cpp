// libFuzzer target: the e-mail senders' settings files ("qz_bfs.xml",
// "qz_notifier.xml") through the key/value reader, the scrambled password of
// the invoice sender and the enciphered password of the notifier, over
// arbitrary bytes. Nothing may crash, hang or grow without bound.
#include "core/scramble.h"
#include "mail_crm/simplebf.h"
#include "mail_crm/xmlcfg.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TXmlKeyValueFile cfg;
    cfg.LoadText(bytes);
    qint64 sink = 0;
    for (const char* key : {"w_pln", "w_pln_bez_vat", "w_wue", "w_wuevpln", "w_pue", "mailfrom", "serveraddress",
                            "serverport", "replyto", "smtpuser", "sciezka", "subject", "body", "cafile"})
        sink += cfg.ReadString(key).size();
    for (const char* key : {"force_tls", "add_fanum_sub", "add_knt_sub", "add_odb_sub"})
        sink += cfg.ReadBoolean(key, false);
    const QString stored = cfg.ReadString("smtppassword");
    sink += UnscrambleStr(stored).size();
    sink += BlowfishDecryptString(stored, QStringLiteral("/home/u/.local/share/QZ/qz_notifier.xml")).size();
    // The raw bytes as a stored password too (not only what the XML yields).
    const QString raw = QString::fromLatin1(bytes.left(4096));
    sink += UnscrambleStr(raw).size();
    sink += BlowfishDecryptString(raw, raw.left(64)).size();
    // What was read goes back out the way the window saves it.
    sink += cfg.ToXml().size();
    return sink < 0 ? 1 : 0;
}
