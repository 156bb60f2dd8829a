// The layer tool and the palette files.
#include "ui/layertool.h"

#include "platform/lumsys/lumsys.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "cmdproc/fileerror.h"
#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/display.h"
#include "ui/main_window.h"
#include "ui/moddialog.h"

// The colours handed to the display when it is made (the display routines).
extern uint32_t display_colours[GFX_COLOUR_COUNT];

namespace {

// The built-in default table: 0 a white background, 1-16 the usual pen
// colours, the rest a ramp, and the display's own slots (highlight,
// temporary graphics, flagged).
void fill_defaults(uint32_t* c) {
    // The values are 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue. Entry k of this array
    // becomes colour number k + 1, because number 0 is the background.
    static const uint32_t base[16] = {0x000000, 0x0000FF, 0x00A000, 0xFF0000, 0x00C0C0, 0xC000C0, 0xC0C000, 0x808080,
                                      0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x004080};
    c[0] = 0xFFFFFF;
    for (int i = 1; i <= 256; ++i) {
        if (i <= 16) {
            c[i] = base[i - 1];
        } else {
            // The ramp starts at black for colour 17. Colour 18 has v = 1 and gets red 37, green
            // 91 and blue 53, which is 0x355B25. The multipliers are odd, so each component takes
            // 256 different values before it repeats, and no two ramp colours are equal.
            unsigned v = static_cast<unsigned>(i - 17);
            c[i] = ((v * 37u) & 0xFFu) | (((v * 91u) & 0xFFu) << 8) | (((v * 53u) & 0xFFu) << 16);
        }
    }
    // These slots are written after the loop, so their values stand whatever numbers the constants
    // have.
    c[GFX_COLOUR_HIGHLIGHT] = 0x00A5FF;
    c[GFX_COLOUR_TEMPORARY] = 0x0000E0;
    c[GFX_COLOUR_FLAGGED] = 0x808080;
}

}  // namespace

std::vector<uint32_t> display_colours_reset() {
    std::vector<uint32_t> c(GFX_COLOUR_COUNT);
    fill_defaults(c.data());
    return c;
}

std::vector<uint32_t> display_colours_read() {
    std::vector<uint32_t> c(GFX_COLOUR_COUNT);
    for (int i = 0; i < GFX_COLOUR_COUNT; ++i) c[i] = display_colour(i);
    return c;
}

void display_colours_install_defaults() {
    std::vector<uint32_t> c = display_colours_reset();
    // The extern declaration gives the array its size, so sizeof covers the whole table, and the
    // vector has the same number of entries. A display that already exists keeps its colours.
    std::memcpy(display_colours, c.data(), sizeof display_colours);
}

// ---------------------------------------------------------------------------
// Palette files

std::string palette_file_name(const std::string& name) {
    // The length test comes first, so the pointer to the last four characters stays inside the
    // name. "plan.GCL" is returned unchanged, "plan" becomes "plan.gcl", and a bare ".gcl" has
    // only four characters and becomes ".gcl.gcl".
    if (name.size() >= 5 && strcasecmp(name.c_str() + name.size() - 4, ".gcl") == 0) return name;
    return name + ".gcl";
}

bool palette_write(const char* path, const uint32_t* colours, int count) {
    if (!path || !colours) return false;
    // A larger count is cut so that the file never holds more lines than palette_read will take
    // back.
    if (count > GFX_COLOUR_COUNT) count = GFX_COLOUR_COUNT;
    std::string text;
    for (int i = 0; i < count; ++i) {
        unsigned c = colours[i];
        // Multiplying by 256 puts the 8-bit component into the high byte of a 16-bit value. Colour
        // 0x00A5FF gives the line "65280 42240 0".
        int r = static_cast<int>(c & 0xFF) * 256, g = static_cast<int>((c >> 8) & 0xFF) * 256,
            b = static_cast<int>((c >> 16) & 0xFF) * 256;
        text += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
    }
    // The text is complete in memory before the file is touched, so one call writes it and its
    // result is the result of the whole save.
    return gfxReplaceFile(path, text.data(), text.size());
}

bool palette_read(const char* path, uint32_t* colours, int count) {
    if (!path || !colours) return false;
    if (count > GFX_COLOUR_COUNT) count = GFX_COLOUR_COUNT;
    FILE* f = gfxOpenInputFile(path, "r");
    if (!f) return false;
    char line[256];
    // The index counts lines, not colours found, so line i always belongs to colour i. A short
    // file ends the loop early and leaves the remaining colours as the caller had them.
    for (int i = 0; i < count && std::fgets(line, sizeof line, f); ++i) {
        // The rest of a line longer than the buffer belongs to the same line.
        if (!std::strchr(line, '\n')) {
            // From a line of 300 characters fgets takes 255, and the rest is read away here.
            // Otherwise the rest would count as the next line and shift every colour after it. A
            // last line without a line end meets EOF at once.
            int ch;
            while ((ch = std::fgetc(f)) != EOF && ch != '\n') {
            }
        }
        long r, g, b;
        if (std::sscanf(line, "%ld %ld %ld", &r, &g, &b) != 3) continue;
        // This is the reverse of palette_write: 42240 >> 8 gives 165 again. A file with plain
        // 8-bit numbers reads as black, since 255 >> 8 is 0. The mask keeps a component above
        // 65535 from spilling into its neighbour.
        colours[i] = static_cast<uint32_t>(((r >> 8) & 0xFF) | (((g >> 8) & 0xFF) << 8) | (((b >> 8) & 0xFF) << 16));
    }
    std::fclose(f);
    return true;
}

// ---------------------------------------------------------------------------
// The tool

namespace {

class LayerGrid;

// The single instance is made on the first opening and then kept, with its widgets, while the
// window is merely hidden and shown. The grids, the sliders and the layer_tool_ functions all work
// through it and must cope with it being null before that.
struct Tool {
    LayerToolState state{};
    GfxWidget popup = nullptr;
    QTabWidget* tabs = nullptr;
    LayerGrid* grids[3] = {};
    QSlider* sliders[3] = {};
    QSpinBox* fields[3] = {};
    QFrame* sample = nullptr;
    QFont font;
    // Measured from the font in build_tool before any grid is made, because the grid's constructor
    // fixes its size from them.
    int cell_w = 0, cell_h = 0, text_h = 0;
};

Tool* tool = nullptr;

const QColor kLightGrey(211, 211, 211);
const QColor kSlateGrey(112, 128, 144);

// Display colours keep red in the low byte, while QColor takes red first: 0x00A5FF becomes
// QColor(255, 165, 0).
QColor qcolour(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Bit 15 of a layer table entry is the visibility. The other 15 bits are not the tool's to change,
// so every edit of an entry sets, clears or flips this bit alone.
bool visible(uint16_t entry) { return (entry & 0x8000) != 0; }

// One class serves all three tabs and holds nothing but its tab number. It paints from the tool's
// state, the display colours and the active layer, and hands each click to layer_tool_click_cell,
// which changes the state and asks for the repaint.
class LayerGrid : public QWidget {
public:
    LayerGrid(QWidget* parent, int tab) : QWidget(parent), tab_(tab) {
        static const char* names[3] = {"colour_canvas", "visibility_canvas", "active_canvas"};
        setObjectName(names[tab]);
        // Sixteen cells with a gap of 2 before each, plus 2 at the far edge, make 16 * size + 34.
        setFixedSize(16 * tool->cell_w + 34, 16 * tool->cell_h + 34);
    }

    QRect cell_rect(int i) const {
        // Cell 37 lies in column 5 of row 2. The step of size + 2 must agree with the division in
        // mousePressEvent, or clicks would reach a neighbouring cell.
        int col = i % 16, row = i / 16;
        return QRect(col * (tool->cell_w + 2) + 2, row * (tool->cell_h + 2) + 2, tool->cell_w, tool->cell_h);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(tool->font);
        const LayerToolState& s = tool->state;
        if (tab_ == 0) {
            p.fillRect(rect(), qcolour(main_area ? gfxGetBackground(main_area) : 0xC0C0C0));
        } else {
            p.fillRect(rect(), palette().color(QPalette::Window));
        }
        for (int i = 0; i < 256; ++i) {
            QRect r = cell_rect(i);
            QColor fill, text;
            if (tab_ == 0) {
                // Cell i stands for colour i + 1, because colour 0 is the background. Its number
                // is written in the background colour.
                fill = qcolour(display_colour(i + 1));
                text = qcolour(display_colour(0));
            } else if (tab_ == 1) {
                // The active layer is painted as visible even if its bit in the working copy is
                // clear.
                bool shown = visible(s.working[i]) || i == active_layer;
                fill = shown ? Qt::white : kLightGrey;
                text = shown ? Qt::black : kSlateGrey;
            } else {
                fill = Qt::white;
                text = Qt::black;
            }
            p.fillRect(r, fill);
            if (tab_ != 0 && s.used[i]) {
                // A thin frame, one pixel inside the cell, marks a layer that has entities on it.
                p.setPen(QPen(kSlateGrey, 1));
                p.drawRect(r.x() + 1, r.y() + 1, r.width() - 3, r.height() - 3);
            }
            if (tab_ == 2 && i == active_layer) {
                p.setPen(QPen(Qt::black, 2));
                p.drawRect(r.adjusted(-1, -1, 0, 0));
            }
            p.setPen(text);
            QString n = QString::number(i);
            int w = QFontMetrics(tool->font).horizontalAdvance(n);
            // drawText takes the baseline, hence the ascent plus 3. As the cell is the ascent plus
            // 6 high, 3 pixels stay free below the digits.
            p.drawText(r.x() + (r.width() - w) / 2, r.y() + tool->text_h + 3, n);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Any other button becomes 0, which no tab acts upon.
        int button = e->button() == Qt::LeftButton     ? 1
                     : e->button() == Qt::MiddleButton ? 2
                     : e->button() == Qt::RightButton  ? 3
                                                       : 0;
        int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
        // The gap to the left of a cell and the one above it count as part of that cell. The last
        // 2 pixels at the right and bottom edges would give 16 and are brought back to 15 below.
        int col = x / (tool->cell_w + 2), row = y / (tool->cell_h + 2);
        if (col > 15) col = 15;
        if (row > 15) row = 15;
        if (col < 0 || row < 0) return;
        layer_tool_click_cell(tab_, row * 16 + col, button);
    }

private:
    int tab_;
};

void redraw_canvases() {
    if (!tool) return;
    for (LayerGrid* g : tool->grids)
        if (g) g->update();
}

// The sample, sliders and fields show the selected colour of the display.
void show_selected() {
    if (!tool || !tool->sample) return;
    uint32_t c = display_colour(tool->state.selected);
    QPalette pal = tool->sample->palette();
    pal.setColor(QPalette::Window, qcolour(c));
    tool->sample->setPalette(pal);
    tool->sample->setAutoFillBackground(true);
    tool->sample->update();
    int comp[3] = {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
    for (int k = 0; k < 3; ++k) {
        // Without the blockers the first setValue would run slider_moved, which would read one new
        // and two old components and write that mixture into the display.
        QSignalBlocker b1(tool->sliders[k]), b2(tool->fields[k]);
        tool->sliders[k]->setValue(comp[k]);
        tool->fields[k]->setValue(comp[k]);
    }
}

// Callers put the layer table and the active layer in place first; this brings the display into
// line with them.
void rebuild_display() {
    reset_layer_mask();
    set_entity_attributes(-1);
    redraw_all();
}

void colour_changed(int red, int green, int blue) {
    if (!tool) return;
    int comp[3] = {red, green, blue};
    // layer_tool_set_rgb passes its arguments on unchecked. Here -5 becomes 0 and 300 becomes 255;
    // an unlimited value would run into the byte of the next component.
    for (int& v : comp) v = v < 0 ? 0 : v > 255 ? 255 : v;
    uint32_t c = static_cast<uint32_t>(comp[0]) | (static_cast<uint32_t>(comp[1]) << 8) |
                 (static_cast<uint32_t>(comp[2]) << 16);
    // The change reaches the display at once but not the drawing, whose colour record is written
    // only by Apply. show_selected then reads the colour back and so brings the sliders and the
    // fields together.
    if (GfxDisplay d = drawing_display()) gfxSetDisplayColour(d, tool->state.selected, c);
    redraw_all();
    show_selected();
    if (tool->state.selected > 0 && tool->grids[0]) tool->grids[0]->update();
}

// The signal carries just the value that moved, so all three are read from the same kind of
// control. The other kind still holds the old colour at this moment.
void slider_moved() { colour_changed(tool->sliders[0]->value(), tool->sliders[1]->value(), tool->sliders[2]->value()); }
void field_changed() { colour_changed(tool->fields[0]->value(), tool->fields[1]->value(), tool->fields[2]->value()); }

void build_tool() {
    // The global is set before anything else, because the LayerGrid constructors below read the
    // cell size through it.
    tool = new Tool();
    tool->font = QFont("Arial");
    tool->font.setPointSize(7);
    QFontMetrics fm(tool->font);
    tool->text_h = fm.ascent();
    // The widest layer number decides the width of all cells.
    tool->cell_w = fm.horizontalAdvance("255") + 8;
    tool->cell_h = tool->text_h + 6;
    tool->state.selected = 1;

    tool->popup = gfxCreatePopup("layer_popup", "Layer tool");
    QWidget* top = gfxQWidget(tool->popup);
    QLayout* lay = top->layout();
    tool->tabs = new QTabWidget(top);
    tool->tabs->setObjectName("layer_tabs");
    lay->addWidget(tool->tabs);

    // Colour
    auto* colour = new QWidget();
    auto* cl = new QVBoxLayout(colour);
    tool->grids[0] = new LayerGrid(colour, 0);
    cl->addWidget(tool->grids[0]);
    static const char* names[3] = {"Red", "Green", "Blue"};
    static const char* ids[3] = {"red", "green", "blue"};
    for (int k = 0; k < 3; ++k) {
        auto* row = new QHBoxLayout();
        auto* label = new QLabel(names[k], colour);
        label->setMinimumWidth(40);
        row->addWidget(label);
        auto* s = new QSlider(Qt::Horizontal, colour);
        s->setObjectName(ids[k]);
        s->setRange(0, 255);
        s->setFixedWidth(150);
        auto* f = new QSpinBox(colour);
        f->setObjectName(QString(ids[k]) + "_field");
        f->setRange(0, 255);
        f->setFixedWidth(70);
        QObject::connect(s, &QSlider::valueChanged, [](int) { slider_moved(); });
        QObject::connect(f, qOverload<int>(&QSpinBox::valueChanged), [](int) { field_changed(); });
        tool->sliders[k] = s;
        tool->fields[k] = f;
        row->addWidget(s);
        row->addWidget(f);
        row->addStretch(1);
        cl->addLayout(row);
    }
    auto* row = new QHBoxLayout();
    auto* bg = new QPushButton("Background", colour);
    bg->setObjectName("background");
    QObject::connect(bg, &QPushButton::clicked, [] { layer_tool_background(); });
    row->addWidget(bg);
    tool->sample = new QFrame(colour);
    tool->sample->setObjectName("sample");
    tool->sample->setFrameStyle(QFrame::Box | QFrame::Plain);
    tool->sample->setFixedHeight(47);
    row->addWidget(tool->sample, 1);
    auto* load = new QPushButton("Load...", colour);
    load->setObjectName("load");
    QObject::connect(load, &QPushButton::clicked, [] { layer_tool_load_palette(); });
    auto* save = new QPushButton("Save...", colour);
    save->setObjectName("save");
    QObject::connect(save, &QPushButton::clicked, [] { layer_tool_save_palette(); });
    row->addWidget(load);
    row->addWidget(save);
    cl->addLayout(row);
    tool->tabs->addTab(colour, "Colour");

    // Visibility
    auto* vis = new QWidget();
    auto* vl = new QVBoxLayout(vis);
    tool->grids[1] = new LayerGrid(vis, 1);
    vl->addWidget(tool->grids[1]);
    vl->addWidget(
        new QLabel("Click on a layer number to toggle visibility.\nRight-click to extend visibility setting.", vis));
    vl->addStretch(1);
    tool->tabs->addTab(vis, "Visibility");

    // Active
    auto* act = new QWidget();
    auto* al = new QVBoxLayout(act);
    tool->grids[2] = new LayerGrid(act, 2);
    al->addWidget(tool->grids[2]);
    al->addStretch(1);
    tool->tabs->addTab(act, "Active");

    auto* buttons = new QHBoxLayout();
    // The four procedures take no arguments and find everything through the tool, so the same
    // functions serve these buttons and callers without a click.
    struct B {
        const char* text;
        const char* name;
        void (*proc)();
    } bs[4] = {{"Apply", "apply", layer_tool_apply},
               {"Cancel", "cancel", layer_tool_cancel},
               {"Reset", "reset", layer_tool_reset},
               {"Preview", "preview", layer_tool_preview}};
    for (const B& b : bs) {
        auto* pb = new QPushButton(b.text, top);
        pb->setObjectName(b.name);
        // The pointer is copied because the lambda outlives this function, while the array bs, and
        // with it b, ends when the function returns.
        void (*proc)() = b.proc;
        QObject::connect(pb, &QPushButton::clicked, [proc] { proc(); });
        buttons->addWidget(pb);
    }
    if (auto* box = qobject_cast<QBoxLayout*>(lay)) box->addLayout(buttons);
    // Closing the window is a Cancel; the tool stays built.
    gfxSetPopupCloseProc(
        tool->popup, [](GfxWidget, void*) { layer_tool_cancel(); }, nullptr);
}

void unmap_tool() {
    if (tool && tool->popup) gfxUnmapWidget(tool->popup);
}

// The colours of the drawing's RecordType::DISPLAY_COLOUR_TABLE record into the display.
void restore_stored_colours() {
    // A drawing without such a record leaves the display colours as they are.
    GfxDisplay d = drawing_display();
    if (!d || !drawing_context) return;
    int len = 0;
    unsigned char* data = dbGetSrecData(drawing_context, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 1, &len);
    if (!data) return;
    // The record may hold fewer colours than the display, and the rest then keep their present
    // values. A longer one is cut to the slots that exist.
    int n = DisplayColourTable::count(len);
    if (n > GFX_COLOUR_COUNT) n = GFX_COLOUR_COUNT;
    for (int i = 0; i < n; ++i) {
        uint32_t c;
        if (DisplayColourTable::colour(data, len, i, &c)) gfxSetDisplayColour(d, i, c);
    }
}

void palette_chosen_save(const char* path, void*) {
    // Without a path there is no file to work on, so nothing happens and nothing is reported.
    if (!path || !*path) return;
    std::string name = palette_file_name(path);
    std::vector<uint32_t> c = display_colours_read();
    // A palette that cannot be written is reported, not passed over.
    if (!palette_write(name.c_str(), c.data(), static_cast<int>(c.size())))
        report_file_problem(FileUse::write, name.c_str(), errno);
}

void palette_chosen_load(const char* path, void*) {
    if (!path || !*path) return;
    std::string name = palette_file_name(path);
    // Starting from the present colours means that lines that are missing or cannot be read keep
    // the colour now on the display.
    std::vector<uint32_t> c = display_colours_read();
    // The file is read into the copy, so a failure leaves the display untouched.
    if (!palette_read(name.c_str(), c.data(), static_cast<int>(c.size()))) {
        report_file_problem(FileUse::read, name.c_str(), errno);
        return;
    }
    if (GfxDisplay d = drawing_display())
        for (int i = 0; i < GFX_COLOUR_COUNT; ++i) gfxSetDisplayColour(d, i, c[i]);
    redraw_all();
    layer_tool_refresh();
}

}  // namespace

LayerToolState* layer_tool_state() { return tool ? &tool->state : nullptr; }

// Takes the drawing as the truth: the working copy is overwritten from the layer table, so
// visibility changes not yet applied are dropped, and the use marks are counted afresh. The
// selected colour and the active layer are kept.
void layer_tool_refresh() {
    if (!tool || !drawing_context) return;
    LayerToolState& s = tool->state;
    std::memcpy(s.working, drawing_context->layer_table, sizeof s.working);
    std::memset(s.used, 0, sizeof s.used);
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
        if (e <= kLastAttrEntity) continue;
        int layer = dbEntityLayer(drawing_context, e);
        // A layer number outside 0 to 255 has no cell, and the test keeps the write inside the
        // array.
        if (layer >= 0 && layer < 256) s.used[layer] = 1;
    }
    redraw_canvases();
    show_selected();
}

// Show Layers :
void ep_layertool(ValueNode*, char) {
    if (!drawing_context) return;
    if (!tool) build_tool();
    // Taken before the user can click on the Active tab, which changes the active layer at once.
    // Reset and Cancel go back to this value.
    tool->state.saved_active = active_layer;
    gfxMapPopup(tool->popup, GFX_AT_POINTER, GFX_AT_POINTER);
    // Both are set before the refresh, because the refresh shows the selected colour in the sample
    // and the sliders.
    tool->state.last_cell = 0;
    tool->state.selected = 1;
    layer_tool_refresh();
}

void layer_tool_click_cell(int tab, int cell, int button) {
    if (!tool || !drawing_context || cell < 0 || cell > 255) return;
    LayerToolState& s = tool->state;
    // The previous cell is taken before it is replaced, since extending the visibility needs both
    // ends. A click on any tab, with whichever button, sets the new end.
    int last = s.last_cell;
    s.last_cell = cell;
    if (tab == 0) {
        if (button != 1) return;
        s.selected = cell + 1;
        show_selected();
    } else if (tab == 2) {
        if (button != 1) return;
        // The active layer changes immediately and does not wait for Apply.
        active_layer = cell;
        // An active layer must be visible, so its bit is also set in the drawing's own table. The
        // redraw is needed only if it was hidden before.
        if (!visible(drawing_context->layer_table[cell])) {
            drawing_context->layer_table[cell] = static_cast<uint16_t>(drawing_context->layer_table[cell] | 0x8000);
            reset_layer_mask();
            redraw_all();
        }
        status_update();
        // The working copy gets the same bit, or a later Apply would hide the layer again.
        s.working[cell] = static_cast<uint16_t>(s.working[cell] | 0x8000);
        redraw_canvases();
    } else if (tab == 1) {
        if (button == 1) {
            if (cell == active_layer) return;
            // Flips bit 15 and keeps the rest: 0x8003 becomes 0x0003, and a second click restores
            // it.
            s.working[cell] = static_cast<uint16_t>(s.working[cell] ^ 0x8000);
        } else if (button == 3) {
            // The layers from the last clicked one to this one take the
            // visibility of the last clicked layer; the active layer stays
            // visible, as a single click cannot hide it either.
            bool on = visible(s.working[last]);
            int step = cell >= last ? 1 : -1;
            // The end is tested after the work, so both ends are included. From 5 to 9 the layers
            // 5, 6, 7, 8 and 9 are set, from 9 to 5 the same ones downwards, and equal ends run
            // once.
            for (int i = last;; i += step) {
                if (i != active_layer)
                    s.working[i] = static_cast<uint16_t>(on ? (s.working[i] | 0x8000) : (s.working[i] & 0x7FFF));
                if (i == cell) break;
            }
        } else {
            return;
        }
        redraw_canvases();
    }
}

void layer_tool_set_rgb(int red, int green, int blue) { colour_changed(red, green, blue); }

void layer_tool_background() {
    if (!tool) return;
    // From here on the sliders and fields edit the background, until a cell of the Colour tab is
    // clicked.
    tool->state.selected = 0;
    show_selected();
}

// Makes the working copy and the display colours part of the drawing, then hides the tool.
void layer_tool_apply() {
    if (!tool || !drawing_context) return;
    std::memcpy(drawing_context->layer_table, tool->state.working, sizeof tool->state.working);
    rebuild_display();
    // All earlier colour records go first, so that the drawing holds just the one added below.
    while (dbDeleteSrec(drawing_context, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 1)) {
    }
    std::vector<uint32_t> c = display_colours_read();
    // The length is in bytes, 4 for each colour.
    dbAddSrec(drawing_context, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, static_cast<int>(c.size() * 4),
              c.data());
    unmap_tool();
}

// Shows the working copy without changing the drawing: the table is exchanged only while the
// display is rebuilt.
void layer_tool_preview() {
    if (!tool || !drawing_context) return;
    uint16_t own[256];
    std::memcpy(own, drawing_context->layer_table, sizeof own);
    std::memcpy(drawing_context->layer_table, tool->state.working, sizeof own);
    rebuild_display();
    // Without this step the preview would be permanent, because Reset and Cancel reload the
    // working copy from this very table.
    std::memcpy(drawing_context->layer_table, own, sizeof own);
}

void layer_tool_reset() {
    if (!tool || !drawing_context) return;
    restore_stored_colours();
    // The active layer is put back before the display is rebuilt, and the refresh comes last to
    // reload the working copy and the widgets from the restored state.
    active_layer = tool->state.saved_active;
    rebuild_display();
    status_update();
    layer_tool_refresh();
}

// Also runs when the window is closed by its frame, so closing never keeps a change that was not
// applied.
void layer_tool_cancel() {
    layer_tool_reset();
    unmap_tool();
}

void layer_tool_save_palette() {
    // The string is held in a variable so that its characters last through the call. The finder
    // hands the chosen path to the callback, which does the saving.
    const std::string start = working_start_folder();
    gfxPopupFinderTool(tool ? tool->popup : nullptr, GFX_FIND_SAVE, "Save the palette as", start.c_str(),
                       "Palette data file (*.gcl)", palette_chosen_save, nullptr);
}

void layer_tool_load_palette() {
    const std::string start = working_start_folder();
    gfxPopupFinderTool(tool ? tool->popup : nullptr, GFX_FIND_OPEN, "Load a palette", start.c_str(),
                       "Palette data file (*.gcl)", palette_chosen_load, nullptr);
}
