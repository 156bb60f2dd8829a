// The contents of a drawing file after its container checks, as opening a
// drawing uses them: the part status, the display colour table, the layer
// table, the entity rebuild for display, the sheet and its view, the
// background-image name and the drawing's symbol folder; then (when the
// first byte's second bit is set) the XML export of what was loaded, read
// back. Every input must open or be
// refused with the open drawing unchanged, never crash, hang or leak, and
// an opened drawing must export as well-formed XML that holds every entity
// and record with its length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "filecmd/filecmd.h"
#include "fuzz/drawing_bytes.h"
#include "fuzz/memfile.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"

namespace {

int entity_count() {
    int n = 0;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) ++n;
    return n;
}

// The XML export read back: well-formed, one element per entity, and each
// record's content as long as its length says.
void check_xml(const std::string& path, int entities) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    QXmlStreamReader x(&f);
    int seen = 0;
    long length = -1, content = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto name = x.name();
            if (name == u"entity") {
                ++seen;
            } else if (name == u"record") {
                length = x.attributes().value("length").toLong();
                content = 0;
            } else if (name == u"point") {
                content += 16;
            } else if (name == u"hex") {
                content += QByteArray::fromHex(x.readElementText().toLatin1()).size();
            } else if (name == u"text") {
                content += x.readElementText().toUtf8().size() + 1;
            }
        } else if (x.isEndElement() && x.name() == u"record") {
            if (content != length) std::abort();
        }
    }
    if (x.hasError() || seen != entities) std::abort();
}

void set_up() {
    setenv("QUARN_DATA", QUARN_FUZZ_DATA_DIR, 1);
    setenv("KD_SYMDIR", "/symbols", 1);
    std::freopen("/dev/null", "w", stdout);
    gfxSetTestMode(1);
    ConsoleSinks sinks{};
    sinks.console_append = [](const char*) {};
    console_set_sinks(sinks);
    regen_install();
    create_display();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file("in.vzd");
    static const std::string xml = fuzz_temp_folder("drawing") + "/out.xml";
    static bool ready = (set_up(), true);
    (void)ready;
    // The second bit of the first byte asks for the XML export as well, so
    // that loading runs on its own at full speed in the other half.
    const bool export_xml = size > 0 && (data[0] & 2);
    std::vector<unsigned char> mended;
    fuzz_drawing::file_bytes(data, size, mended);

    const int before = entity_count();
    if (load_drawing_file(file.set(data, size)) != 0) {
        if (entity_count() != before) std::abort();
        return 0;
    }
    const std::string symbol = symbol_file_name("pump.sym", 1);
    if (symbol.empty()) std::abort();
    if (!export_xml) return 0;
    if (!dbWriteXML(drawing_context, xml.c_str())) std::abort();
    check_xml(xml, entity_count());
    return 0;
}
