// XML export of the drawing: every entity with its header and records.
// Coordinate lists are written as points, texts as text, all other records
// as hexadecimal bytes.  Numbers are written in the "C" form.
#include "platform/lumdb/internal.h"
#include "platform/lumsys/lumsys.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

using namespace lumdb;

namespace {

// Walks the drawing's entities in the order dbNextEntity gives and writes each as an XML element
// with its header values and one child per record. dbWriteXML drives the walk and hands the
// records to writeRecord, which chooses points, text or hex from the record's type and content,
// asking plainText whether the text form can carry the bytes. The document grows in a memory
// buffer and reaches the target path in one replace at the end, so an earlier failure leaves that
// path untouched.
const char* const kTypeNames[] = {"DRAWING", "VIEWPORT", "ATTRIBUTE", "STRING",  "ARC",   "ELLIPSE", "CPOINT",
                                  "POLYGON", "LINE",     "SPLINE",    "XHATCH",  "TEXT",  "TNODE",   "DIMENSION",
                                  "SYMBOL",  "TERMINAL", "NETLINE",   "BSPLINE", "BEZIER"};

// Seventeen significant digits are enough to read back the same double; 0.1 is written as
// 0.10000000000000001.
QString num(double v) { return QString::number(v, 'g', 17); }

// A terminated text without control characters other than tab and newline.
bool plainText(const std::vector<unsigned char>& b, size_t from) {
    if (b.size() <= from || b.back() != '\0') return false;
    // A zero before the terminator is refused, because the decoding from a plain char pointer
    // would stop there and lose the rest.
    for (size_t i = from; i + 1 < b.size(); ++i)
        if ((b[i] < 0x20 && b[i] != '\t' && b[i] != '\n') || b[i] == 0x7F || b[i] == 0) return false;
    // Invalid UTF-8 decodes to U+FFFD: a lone 0xE9 byte comes back as three bytes, the lengths
    // differ and the record goes out as hex.
    return QString::fromUtf8(reinterpret_cast<const char*>(b.data() + from)).toUtf8().size() ==
           static_cast<qsizetype>(b.size() - from - 1);
}

void writeRecord(QXmlStreamWriter& x, const Record& r) {
    x.writeStartElement("record");
    x.writeAttribute("type", QString::number(r.type));
    x.writeAttribute("sub", QString::number(r.sub));
    x.writeAttribute("length", QString::number(r.bytes.size()));
    const auto& b = r.bytes;
    // A point takes 16 bytes; a list of 40 bytes falls through to hex so its odd tail is kept.
    if (r.type == RecordType::COORDINATE_LIST && b.size() % 16 == 0) {
        for (int i = 0; i < CoordinateList::count(static_cast<int32_t>(b.size())); ++i) {
            Point2 p;
            CoordinateList::point(b.data(), static_cast<int32_t>(b.size()), i, &p);
            x.writeEmptyElement("point");
            x.writeAttribute("x", num(p.x));
            x.writeAttribute("y", num(p.y));
        }
    } else if ((r.type == RecordType::TEXT_STRING || r.type == RecordType::BACKGROUND_IMAGE ||
                r.type == RecordType::RAVONA_MMI_PARAMETER) &&
               plainText(b, 0)) {
        x.writeTextElement("text", QString::fromUtf8(reinterpret_cast<const char*>(b.data())));
    } else {
        x.writeTextElement(
            "hex", QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())).toHex());
    }
    x.writeEndElement();
}

}  // namespace

int dbWriteXML(DrawingContext* d, const char* path) {
    LumdbState* s = state(d);
    if (!s || !path || !*path) return 0;
    flushViewports(s);
    // Written in memory, then replaced whole like every file the program writes.
    QByteArray bytes;
    QBuffer file(&bytes);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    QXmlStreamWriter x(&file);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement("drawing");
    x.writeAttribute("format", QString::number(kDrawingFileVersion));
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const Entity* en = entity(s, e);
        x.writeStartElement("entity");
        x.writeAttribute("id", QString::number(e));
        int t = en->header.type;
        // The range test guards the table, so kEntityTypeCount must not exceed the 19 names in
        // kTypeNames.
        x.writeAttribute("type", t >= 0 && t < kEntityTypeCount ? QString(kTypeNames[t]) : QString::number(t));
        x.writeAttribute("layer", QString::number(en->header.layer));
        x.writeAttribute("viewport", QString::number(en->header.viewport));
        x.writeAttribute("depth", QString::number(en->header.depth));
        if (en->flags & kFlagBlanked) x.writeAttribute("blanked", "1");
        for (const auto& r : en->records) writeRecord(x, *r);
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
    // The writer remembers an error, so one test here covers the writes above.
    if (x.hasError()) return 0;
    return gfxReplaceFile(path, bytes.constData(), static_cast<size_t>(bytes.size())) ? 1 : 0;
}
