#include "common/xmldoc.h"

#include "common/core/qzerror.h"

#include <QFile>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <mutex>

namespace {

QString FromXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

bool IsElement(const xmlNode* n)
{
    return n && n->type == XML_ELEMENT_NODE;
}

}  // namespace

QString TXmlNode::Name() const
{
    return n_ ? FromXml(n_->name) : QString();
}

QString TXmlNode::Text() const
{
    if (!n_)
        return QString();
    xmlChar* c = xmlNodeGetContent(n_);
    const QString s = FromXml(c);
    xmlFree(c);
    return s;
}

QString TXmlNode::DefaultNamespace() const
{
    if (!n_)
        return QString();
    for (const xmlNs* ns = n_->nsDef; ns; ns = ns->next)
        if (!ns->prefix)
            return FromXml(ns->href);
    return QString();
}

QString TXmlNode::Attr(const QString& name) const
{
    if (!n_)
        return QString();
    xmlChar* v = xmlGetNoNsProp(n_, reinterpret_cast<const xmlChar*>(name.toUtf8().constData()));
    const QString s = FromXml(v);
    xmlFree(v);
    return s;
}

bool TXmlNode::HasChildren() const
{
    return !FirstChild().IsNull();
}

TXmlNode TXmlNode::FirstChild() const
{
    if (!n_)
        return TXmlNode();
    for (xmlNode* c = n_->children; c; c = c->next)
        if (IsElement(c))
            return TXmlNode(c);
    return TXmlNode();
}

TXmlNode TXmlNode::NextSibling() const
{
    if (!n_)
        return TXmlNode();
    for (xmlNode* c = n_->next; c; c = c->next)
        if (IsElement(c))
            return TXmlNode(c);
    return TXmlNode();
}

QList<TXmlNode> TXmlNode::Children() const
{
    QList<TXmlNode> out;
    for (TXmlNode c = FirstChild(); c; c = c.NextSibling())
        out << c;
    return out;
}

TXmlNode TXmlNode::Child(const QString& name) const
{
    if (!n_)
        return TXmlNode();
    const QByteArray want = name.toUtf8();
    for (xmlNode* c = n_->children; c; c = c->next)
        if (IsElement(c) && want == reinterpret_cast<const char*>(c->name))
            return TXmlNode(c);
    return TXmlNode();
}

TXmlNode TXmlNode::Path(const QString& path) const
{
    TXmlNode n = *this;
    for (const QString& step : path.split('/', Qt::SkipEmptyParts)) {
        n = n.Child(step);
        if (!n)
            break;
    }
    return n;
}

TXmlDoc::TXmlDoc()
{
    InitOnce();
}

TXmlDoc::~TXmlDoc()
{
    Release();
}

void TXmlDoc::Release()
{
    if (doc_)
        xmlFreeDoc(doc_);
    doc_ = nullptr;
}

void TXmlDoc::LoadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw QzError("Nie można otworzyć pliku: " + path + " (" + f.errorString() + ")", "EOleException");
    if (f.size() > MaxFileSize)
        throw QzError("Plik jest zbyt duży: " + path, "EOleException");
    // Read what the file holds (one byte more shows a file that grew past the bound).
    const QByteArray bytes = f.read(f.size() + 1);
    if (bytes.size() > MaxFileSize)
        throw QzError("Plik jest zbyt duży: " + path, "EOleException");
    LoadBytes(bytes, path);
}

void TXmlDoc::LoadBytes(const QByteArray& bytes, const QString& name)
{
    Release();
    if (bytes.size() > MaxFileSize)
        throw QzError("Dokument XML jest zbyt duży", "EOleException");
    // No network, no DTD loading, no entity substitution, no huge-document mode;
    // blank text between elements is not kept (no reader uses it).
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw QzError("Brak pamięci dla parsera XML", "EOutOfMemory");
    xmlDocPtr d = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), name.toUtf8().constData(), nullptr,
                                    options);
    QString why;
    if (!d) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        why = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("niepoprawny dokument");
        if (e)
            why += " (linia " + QString::number(e->line) + ")";
    }
    xmlFreeParserCtxt(ctxt);
    if (!d)
        throw QzError("Błąd parsowania XML: " + why, "EOleException");
    if (d->intSubset || d->extSubset) {
        // Entities of a document type could expand without bound; no format read here has one.
        xmlFreeDoc(d);
        throw QzError("Dokument XML z deklaracją DTD nie jest obsługiwany", "EOleException");
    }
    if (!xmlDocGetRootElement(d)) {
        xmlFreeDoc(d);
        throw QzError("Dokument XML nie ma elementu głównego", "EOleException");
    }
    doc_ = d;
}

TXmlNode TXmlDoc::Root() const
{
    if (!doc_)
        throw QzError("Dokument XML nie jest wczytany", "EOleException");
    return TXmlNode(xmlDocGetRootElement(doc_));
}

QString TXmlDoc::Version() const
{
    return doc_ ? FromXml(doc_->version) : QString();
}
