// The value pickers of the modifier dialogs (fonts, weights, layer and
// colour grids, textures, soft fonts, views, attributes): popups that hand
// the chosen value back to the dialog row that opened them.
#include "ui/pickers.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmdproc/context.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/msgtext.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/display.h"
#include "ui/main_window.h"

// ---------------------------------------------------------------- rules

LayerGrid layer_grid(int text_width, int text_height) {
    // The numbers leave a margin of 4 pixels left and right and 3 above and below in each cell.
    // The 34 is a border of 2 plus a 2-pixel gap after each of the 16 cells, the spacing
    // paintEvent draws with. A text of 15 by 11 gives cells of 23 by 17 and a canvas of 402 by
    // 306.
    LayerGrid g{};
    g.cell_width = text_width + 8;
    g.cell_height = text_height + 6;
    g.width = 16 * g.cell_width + 34;
    g.height = 16 * g.cell_height + 34;
    return g;
}

int layer_grid_value(const LayerGrid& grid, int x, int y, int colour_mode) {
    // The last two pixels of the canvas lie past the sixteenth step and would give index 16, so
    // the result is held to 0-15. With cells 23 wide the step is 25, and x = 400 gives 16, cut to
    // 15.
    auto clamp = [](int v) { return v < 0 ? 0 : v > 15 ? 15 : v; };
    // The division uses the cell plus its gap, so a press in the gap before a cell counts for that
    // cell. With cells of 23 by 17, a press at (60, 40) is column 2, row 2: layer 34, or colour
    // 35.
    const int column = clamp(x < 0 ? 0 : x / (grid.cell_width + 2));
    const int row = clamp(y < 0 ? 0 : y / (grid.cell_height + 2));
    return row * 16 + column + (colour_mode ? 1 : 0);
}

LayerCellColours layer_cell_colours(int i, int colour_mode, const unsigned short* layer_table) {
    LayerCellColours c{};
    // In colour mode the cell shows the colour it stands for; in layer mode
    // the colour the layer table gives the layer.
    if (colour_mode) c.fill = i + 1;
    else c.fill = layer_table ? (layer_table[i] & 0x7fff) : 0;
    // Number and fill must differ to be readable: colour 1 on a fill of 0, colour 0 on any other.
    // In colour mode the fill is never 0, so the number is always drawn in colour 0. Without a
    // layer table each layer cell is 0 with its number in 1.
    c.text = c.fill == 0 ? 1 : 0;
    return c;
}

bool texture_shown(const char* file_name) { return file_name && std::strlen(file_name) <= 13; }

std::string texture_value(const char* file_name) {
    std::string s = file_name ? file_name : "";
    // Three characters are the length of ".bm", the pattern pick_texture lists, so "brick.bm"
    // gives "brick". A null name or one shorter than three characters gives an empty text.
    return s.size() >= 3 ? s.substr(0, s.size() - 3) : std::string();
}

// The root is cut to a whole number before 1 is added, so the square always has more cells than
// files: 9 or 10 files give a side of 4. It is at least 1, so it can be divided by.
int texture_grid_side(int count) { return static_cast<int>(std::sqrt(static_cast<double>(count))) + 1; }

std::string attribute_name_text(const char* name, int mode, int choices_before) {
    std::string t;
    // In mode 1 the separator goes before each name but the first, so choosing A and then B hands
    // back "A" and ";B", which join to "A;B". In mode 0 it follows the name instead, giving "A;".
    if (mode == 1 && choices_before > 0) t += ';';
    t += name ? name : "";
    if (mode == 0) t += ';';
    return t;
}

bool attribute_value_text(const char* name, const char* value, int mode, std::string* out, bool* refused) {
    // Cleared first, so that a false result with it still unset means an empty value and not a
    // refusal. On either kind of false result *out is left as it was.
    if (refused) *refused = false;
    const std::string v = value ? value : "";
    if (v.empty()) {
        // Only mode 2 lets a name go without its value: the name COST with nothing typed gives
        // "COST;".
        if (mode != 2) return false;
        *out = std::string(name ? name : "") + ";";
        return true;
    }
    // Blanks and the separators of the value parser need quotes. A quoted
    // text runs to the next double quote, and an unquoted one that begins
    // with a double quote opens a quoted text: such values cannot be carried.
    const bool needs_quotes = v.find_first_of(" \t,;~:") != std::string::npos;
    if (v[0] == '"' || (needs_quotes && v.find('"') != std::string::npos)) {
        if (refused) *refused = true;
        return false;
    }
    *out = std::string(name ? name : "") + "," + (needs_quotes ? "\"" + v + "\"" : v) + ";";
    // For the name COST, the value 12 gives COST,12; and the value 12 50 gives COST,"12 50"; with
    // the quotes keeping the blank inside the value.
    return true;
}

// ---------------------------------------------------------------- widgets

namespace {

QString q(const char* s) { return QString::fromUtf8(s ? s : ""); }

// Pickers open at the screen position they are given (under the dialog's
// icon), or at a placement code of the widget layer.
void place(GfxWidget popup, int x, int y) { gfxPlacePopup(popup, x, y); }

// The picker that is open, with what it hands back.
struct Pending {
    PickerCallback callback = nullptr;
    ModifierNode* node = nullptr;
    // Does nothing for an empty entry, which is how a picker left open after picker_forget stays
    // harmless to the freed node.
    void give(const char* value) const {
        if (callback) callback(value, node);
    }
};

// One entry per kind of picker, shared by its popups and read when a button is pressed rather than
// when the popup is built. Opening a picker again therefore redirects its choices to the new node.
Pending font_pending, weight_pending, layer_pending, texture_pending, softm_pending, view_pending;
GfxWidget font_popup = nullptr, weight_popup = nullptr;

// The text lives in this call's buffer, so a callback that wants to keep it has to copy it.
void give_number(Pending& p, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    p.give(buf);
}

// For Close buttons: the popup comes in as the button's data, whereas hide_close gets it as the
// widget being closed. Both only hide it, so the popup can be mapped again.
void hide_cb(GfxWidget, void* data) { gfxUnmapWidget(static_cast<GfxWidget>(data)); }
void hide_close(GfxWidget popup, void*) { gfxUnmapWidget(popup); }

// An icon cell labelled "(%d)" that chooses its number.
QToolButton* icon_cell(QWidget* parent, const std::string& icon, int number, std::function<void()> chosen) {
    auto* b = new QToolButton(parent);
    char label[16];
    std::snprintf(label, sizeof label, "(%d)", number);
    b->setObjectName(label);
    b->setText(label);
    b->setIcon(QIcon(gfxReadImage(image_path(icon.c_str()))));
    b->setIconSize(QSize(48, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The button is also the context object of the connection, so the handler goes away with it.
    QObject::connect(b, &QToolButton::clicked, b, std::move(chosen));
    return b;
}

// Builds both icon popups for the life of the program. Their cells capture only their number and
// find the popup and the waiting node through the globals, which is what lets one popup serve
// every dialog row.
void build_icon_popups() {
    font_popup = gfxCreatePopup("font_popup", "Font");
    gfxSetPopupCloseProc(font_popup, hide_close, nullptr);
    auto* cells = new QWidget(gfxQWidget(font_popup));
    cells->setObjectName("font_cells");
    auto* grid = new QGridLayout(cells);
    // Fonts count from 0 and fill two rows of eight: font 11 lands in row 1, column 3.
    for (int i = 0; i < 16; ++i) {
        grid->addWidget(icon_cell(cells, "font" + std::to_string(i) + ".bmp", i,
                                  [i] {
                                      gfxUnmapWidget(font_popup);
                                      give_number(font_pending, i);
                                  }),
                        i / 8, i % 8);
    }
    gfxQWidget(font_popup)->layout()->addWidget(cells);
    gfxCreateButton(font_popup, "font_close", "Close", hide_cb, font_popup);

    weight_popup = gfxCreatePopup("weight_popup", "Weight");
    gfxSetPopupCloseProc(weight_popup, hide_close, nullptr);
    auto* column = new QWidget(gfxQWidget(weight_popup));
    column->setObjectName("weight_cells");
    auto* col = new QVBoxLayout(column);
    // Weights count from 1, unlike fonts, so the icon files run from weight1.bmp to weight8.bmp
    // and the number handed back is the one on the label.
    for (int i = 1; i <= 8; ++i) {
        col->addWidget(icon_cell(column, "weight" + std::to_string(i) + ".bmp", i, [i] {
            gfxUnmapWidget(weight_popup);
            give_number(weight_pending, i);
        }));
    }
    gfxQWidget(weight_popup)->layout()->addWidget(column);
    gfxCreateButton(weight_popup, "weight_close", "Close", hide_cb, weight_popup);
}

// ---- popups destroyed on choice ----

void destroy_popup(GfxWidget popup) {
    // Null is let through so that callers can pass the handle of a popup that may not be open.
    if (!popup) return;
    gfxUnmapWidget(popup);
    gfxDestroyWidget(popup);
}
// The same ending in two signatures: as a close procedure the popup is the first argument, as a
// button callback it is the data.
void destroy_close(GfxWidget popup, void*) { destroy_popup(popup); }
void destroy_cb(GfxWidget, void* data) { destroy_popup(static_cast<GfxWidget>(data)); }

// ---- the layer grid ----

class LayerCanvas : public QWidget {
public:
    LayerCanvas(QWidget* parent, int colour_mode) : QWidget(parent), colour_mode_(colour_mode) {
        setObjectName("layer_canvas");
        QFont f("Arial");
        f.setPixelSize(9);
        setFont(f);
        QFontMetrics fm(f);
        // Measured with the very font the cells are painted in. "255" stands for the widest
        // number, and the size is then fixed, so painting and hit testing work from the same grid
        // throughout.
        grid_ = layer_grid(fm.horizontalAdvance("255"), fm.height());
        setFixedSize(grid_.width, grid_.height);
    }
    LayerGrid grid_;
    // Called with the chosen layer or colour number. It is set after construction and may be
    // empty, in which case a press does nothing.
    std::function<void(int)> chosen;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The display colour word holds red in its low byte, then green, then blue, so 0x0000ff is
        // pure red.
        auto colour = [](int index) {
            unsigned c = display_colour(index);
            return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
        };
        p.fillRect(rect(), colour(0));
        // Read at each repaint, so the cells follow the current drawing's table. With no drawing
        // open the pointer is null and layer_cell_colours falls back to colour 0.
        const unsigned short* table = drawing_context ? drawing_context->layer_table : nullptr;
        for (int i = 0; i < 256; ++i) {
            LayerCellColours c = layer_cell_colours(i, colour_mode_, table);
            // Cells start 2 pixels in and step by the cell size plus 2. layer_grid_value divides
            // by the same step, so a change here has to be made there and in layer_grid too. With
            // cells of 23 by 17, cell 17 starts at (27, 21).
            QRect cell(2 + (i % 16) * (grid_.cell_width + 2), 2 + (i / 16) * (grid_.cell_height + 2), grid_.cell_width,
                       grid_.cell_height);
            p.fillRect(cell, colour(c.fill));
            p.setPen(colour(c.text));
            // The number shown is the number handed back: colours count from 1, layers from 0.
            p.drawText(cell, Qt::AlignCenter, QString::number(colour_mode_ ? i + 1 : i));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        int v = layer_grid_value(grid_, static_cast<int>(e->position().x()), static_cast<int>(e->position().y()),
                                 colour_mode_);
        if (chosen) chosen(v);
    }

private:
    int colour_mode_;
};

QPointer<QWidget> layer_popup_widget;

void layer_close(GfxWidget popup, void*) {
    // The remembered widget is dropped only if it is the popup being closed, so closing one popup
    // cannot lose track of another.
    if (layer_popup_widget == gfxQWidget(popup)) layer_popup_widget = nullptr;
    destroy_popup(popup);
}

// A popup with one command button per name; a choice destroys it and hands
// the name back.
void name_popup(const char* popup_name, const char* title, const std::vector<std::string>& names, Pending& pending,
                int x, int y) {
    GfxWidget popup = gfxCreatePopup(popup_name, title);
    gfxSetPopupCloseProc(popup, destroy_close, nullptr);
    QWidget* pw = gfxQWidget(popup);
    for (const std::string& n : names) {
        auto* b = new QPushButton(q(n.c_str()), pw);
        b->setObjectName(q(n.c_str()));
        // Points at the shared entry instead of copying it now, so that a picker_forget while the
        // popup is open still takes effect. The entry must outlive the popup, as the file-level
        // ones passed in do.
        Pending* p = &pending;
        QObject::connect(b, &QPushButton::clicked, b, [popup, p, n] {
            Pending keep = *p;
            destroy_popup(popup);
            keep.give(n.c_str());
        });
        pw->layout()->addWidget(b);
    }
    place(popup, x, y);
    gfxMapWidget(popup);
}

// ---- the attribute picker ----

struct AttributePicker {
    // Guarded: a list opened for a dialog goes when the dialog goes.
    QPointer<QWidget> list_w;
    GfxWidget list = nullptr;
    QPointer<QWidget> value_w;
    GfxWidget field = nullptr;
    GfxWidget prompt = nullptr;
    std::string name;  // the name being given a value
    int mode = 0;
    // Names handed back without a value since the list was opened. attribute_name_text needs it to
    // tell the first name of mode 1 from the later ones.
    int count = 0;
    Pending pending;
} attr;

// Both handles are looked up from the guarded pointers at each use, because the popups can be
// deleted along with the dialog that owns them.
GfxWidget value_popup() { return gfxHandle(attr.value_w.data()); }
GfxWidget list_popup() { return gfxHandle(attr.list_w.data()); }

void attr_value_close(GfxWidget popup, void*) {
    destroy_popup(popup);
    attr.value_w = nullptr;
}

// Serves Next (apply false) and Apply (apply true). Both hand the text back and hide the value
// popup; Apply also hides the list, while Next leaves it up for another name.
void attr_give(bool apply) {
    std::string text;
    bool refused = false;
    const char* value = attr.field ? gfxGetFieldText(attr.field) : "";
    const bool got = attribute_value_text(attr.name.c_str(), value, attr.mode, &text, &refused);
    if (refused) {
        // Kept open with the value, so that nothing typed is lost.
        gfxSetLabelText(attr.prompt,
                        "A value with blanks or separators cannot hold a double quote, "
                        "and no value can begin with one.");
        return;
    }
    if (got) attr.pending.give(text.c_str());
    gfxUnmapWidget(value_popup());
    // An Apply with nothing to hand back, such as an empty value in mode 0, leaves the list open.
    if (apply && got) gfxUnmapWidget(list_popup());
}

void attr_ask_value(int type, int x, int y) {
    // Only one value popup exists at a time: choosing another name discards the earlier one with
    // whatever was typed in it.
    destroy_popup(value_popup());
    attr.value_w = gfxQWidget(gfxCreatePopup("Value", "Value"));
    gfxSetPopupCloseProc(value_popup(), attr_value_close, nullptr);
    std::string prompt;
    msg_text("kelda_msg",
             type == 2   ? msg::kelda::type_integer_attribute_value
             : type == 3 ? msg::kelda::type_real_attribute_value
                         : msg::kelda::type_text_attribute_value,
             prompt);
    attr.prompt = gfxCreateLabel(value_popup(), "prompt", prompt.c_str(), 0);
    GfxWidget row = gfxCreateRow(value_popup(), "attr_row", GFX_BORDER_NONE, 0, 4);
    gfxCreateLabel(row, "caption", (attr.name + ":").c_str(), 1);
    attr.field = gfxCreateTextField(row, "attr", "", 20, nullptr, nullptr);
    GfxWidget buttons = gfxCreateRow(value_popup(), "attr_buttons", GFX_BORDER_NONE, 0, 4);
    gfxCreateButton(
        buttons, "Next", "Next", [](GfxWidget, void*) { attr_give(false); }, nullptr);
    gfxCreateButton(
        buttons, "Apply", "Apply", [](GfxWidget, void*) { attr_give(true); }, nullptr);
    gfxCreateButton(
        buttons, "Cancel", "Cancel", [](GfxWidget, void*) { gfxUnmapWidget(value_popup()); }, nullptr);
    place(value_popup(), x, y);
    gfxMapWidget(value_popup());
    // Done after mapping, so that the user can type the value straight away.
    gfxQWidget(attr.field)->setFocus();
}

void attr_chosen(GfxWidget list, void*) {
    int i = gfxListSelected(list);
    // A negative index means no item is selected.
    if (i < 0) return;
    attr.name = gfxListItemText(list, i);
    // Without a drawing the type is -1, which counts as taking no value, so the name is handed
    // back alone.
    int type = drawing_context ? dbAttrType(drawing_context, attr.name.c_str()) : -1;
    const bool takes_value = type == 2 || type == 3 || type == 4;
    if (attr.mode == 1 || !takes_value) {
        std::string text = attribute_name_text(attr.name.c_str(), attr.mode, attr.count);
        // Raised only after the text is made, so the first choice sees 0 and gets no leading
        // separator. The list stays open for more names.
        ++attr.count;
        attr.pending.give(text.c_str());
        return;
    }
    QWidget* lw = attr.list_w.data();
    // The value popup opens 40 pixels right of and below the list, so that the list stays partly
    // visible.
    attr_ask_value(type, lw ? lw->x() + 40 : 0, lw ? lw->y() + 40 : 0);
}

void attr_list_close(GfxWidget popup, void*) {
    destroy_popup(popup);
    attr.list_w = nullptr;
    attr.list = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- interface

void picker_forget(ModifierNode* node) {
    // Entries waiting for other nodes are left alone. The popups themselves stay up, but a choice
    // in one whose entry was reset calls nobody.
    for (Pending* p : {&font_pending, &weight_pending, &layer_pending, &texture_pending, &softm_pending, &view_pending,
                       &attr.pending})
        if (p->node == node) *p = Pending{};
}

void font_pickers_init(int font_switch) {
    dbSetFontData(font_switch & 1);
    // Before the widget layer is initialised only the switch is passed on. The popups are then
    // built by a later call, which pick_hard_font and pick_weight make when they find none.
    if (!font_popup && gfxInitialized()) build_icon_popups();
}

void pick_hard_font(PickerCallback callback, int x, int y, ModifierNode* node) {
    if (!font_popup) font_pickers_init(font_data_switch);
    // Still null when the widget layer is not initialised, in which case the request is dropped.
    if (!font_popup) return;
    font_pending = Pending{callback, node};
    gfxQWidget(font_popup)->setWindowTitle(q(node ? node->label : ""));
    place(font_popup, x, y);
    gfxMapWidget(font_popup);
}

void pick_weight(PickerCallback callback, int x, int y, ModifierNode* node) {
    // One call builds both icon popups, so whichever picker is used first also prepares the other.
    if (!weight_popup) font_pickers_init(font_data_switch);
    if (!weight_popup) return;
    weight_pending = Pending{callback, node};
    gfxQWidget(weight_popup)->setWindowTitle(q(node ? node->label : ""));
    place(weight_popup, x, y);
    gfxMapWidget(weight_popup);
}

void pick_layer(PickerCallback callback, int x, int y, ModifierNode* node, int colour_mode) {
    // At most one layer grid is kept. It is rebuilt at each opening because its mode is fixed when
    // the canvas is made.
    if (layer_popup_widget) destroy_popup(gfxHandle(layer_popup_widget));
    layer_pending = Pending{callback, node};
    GfxWidget popup = gfxCreatePopup("layer_choice", "Layer");
    layer_popup_widget = gfxQWidget(popup);
    gfxSetPopupCloseProc(popup, layer_close, nullptr);
    auto* c = new LayerCanvas(gfxQWidget(popup), colour_mode);
    // A choice only hides the popup, so the canvas whose press is being handled still exists when
    // the value is handed back. The next opening destroys it.
    c->chosen = [popup](int v) {
        gfxUnmapWidget(popup);
        give_number(layer_pending, v);
    };
    gfxQWidget(popup)->layout()->addWidget(c);
    gfxCreateButton(popup, "layer_close", "Close", hide_cb, popup);
    place(popup, x, y);
    gfxMapWidget(popup);
}

void pick_texture(PickerCallback callback, int x, int y, ModifierNode* node) {
    char** names = nullptr;
    int count = 0;
    std::string folder = path_join(data_folder(), "texture");
    gfxGenerateFileListing(folder.c_str(), "*.bm", 0, &names, &count, nullptr, nullptr);
    // With no texture files the user hears a beep, and the entry of an earlier texture popup is
    // left as it was.
    if (count <= 0) {
        gfxFreeFileListing(&names, count);
        gfxBeep();
        return;
    }
    texture_pending = Pending{callback, node};
    GfxWidget popup = gfxCreatePopup("texture_popup", "Texture");
    gfxSetPopupCloseProc(popup, destroy_close, nullptr);
    QWidget* pw = gfxQWidget(popup);
    auto* scroll = new QScrollArea(pw);
    scroll->setObjectName("texture_win");
    auto* cells = new QWidget(scroll);
    auto* grid = new QGridLayout(cells);
    // Worked out from all the files listed, including those the loop skips, so there are always
    // enough cells.
    const int side = texture_grid_side(count);
    int k = 0;
    for (int i = 0; i < count; ++i) {
        if (!texture_shown(names[i])) continue;
        auto* b = new QToolButton(cells);
        b->setObjectName(q(names[i]));
        b->setToolTip(q(names[i]));
        b->setIcon(QIcon(gfxReadImage(path_join(folder, names[i]).c_str())));
        b->setIconSize(QSize(32, 32));
        // Copied into the button's handler, since the listing is freed as soon as the loop ends.
        const std::string value = texture_value(names[i]);
        QObject::connect(b, &QToolButton::clicked, b, [popup, value] {
            Pending keep = texture_pending;
            destroy_popup(popup);
            keep.give(value.c_str());
        });
        // k counts only the textures shown, so skipped files leave no holes. With a side of 4 the
        // sixth one (k = 5) goes to row 1, column 1.
        grid->addWidget(b, k / side, k % side);
        ++k;
    }
    gfxFreeFileListing(&names, count);
    // Handed over once its layout is filled: a scroll area shows a widget properly only if the
    // layout was there before setWidget.
    scroll->setWidget(cells);
    scroll->setMinimumSize(260, 200);
    pw->layout()->addWidget(scroll);
    gfxCreateButton(popup, "texture_close", "Close", destroy_cb, popup);
    place(popup, x, y);
    gfxMapWidget(popup);
}

void pick_soft_font(PickerCallback callback, int x, int y, ModifierNode* node) {
    GfxDisplay d = drawing_display();
    std::vector<std::string> names;
    // Without a display the list stays empty and ends in the same beep as a display with no soft
    // fonts.
    if (d) names = gfxGetSoftfontDB(d);
    if (names.empty()) {
        gfxBeep();
        return;
    }
    softm_pending = Pending{callback, node};
    name_popup("softm_popup", "Soft font", names, softm_pending, x, y);
}

void pick_view(PickerCallback callback, int x, int y, ModifierNode* node) {
    std::vector<std::string> names;
    // Tries the viewport numbers 1 to 31 and keeps those that exist. With no drawing the loop does
    // not start, and the empty list gives a beep.
    for (int v = 1; drawing_context && v <= 31; ++v)
        if (ViewportData* vd = dbViewport(drawing_context, v)) names.push_back(viewport_name(*vd));
    if (names.empty()) {
        gfxBeep();
        return;
    }
    view_pending = Pending{callback, node};
    name_popup("view_popup", "Viewport", names, view_pending, x, y);
}

void pick_attribute(GfxWidget parent, PickerCallback callback, int x, int y, ModifierNode* node, int mode) {
    char* block = nullptr;
    int count = drawing_context ? dbGetAttrList(drawing_context, &block) : 0;
    // No drawing or no attributes: returns without a sound and leaves an attribute list that is
    // already open untouched. Freeing the block is fine even if it is still null.
    if (count <= 0) {
        std::free(block);
        return;
    }
    // Both old popups have to go before the state is reset below, since the reset clears the
    // pointers they are found by. It also sets the count of choices back to 0.
    destroy_popup(list_popup());
    destroy_popup(value_popup());
    attr = AttributePicker{};
    attr.mode = mode;
    attr.pending = Pending{callback, node};
    attr.list_w = gfxQWidget(gfxCreatePopup("Attribute", "Attribute"));
    // Qt::Window keeps the list a window of its own although it now belongs to the dialog, so it
    // is deleted together with the dialog. Reparenting hides a widget, so this comes before the
    // popup is mapped.
    if (parent && gfxQWidget(parent)) attr.list_w->setParent(gfxQWidget(parent), Qt::Window);
    gfxSetPopupCloseProc(list_popup(), attr_list_close, nullptr);
    attr.list = gfxCreateList(list_popup(), "alist", 10, attr_chosen, nullptr);
    gfxQWidget(attr.list)->setFixedHeight(250);
    for (int i = 0; i < count; ++i) {
        // Names lie in the block as fields of 18 bytes with no terminator counted on: the third
        // starts at byte 36. The extra zeroed byte ends a name that fills its whole field.
        char name[19] = {};
        std::memcpy(name, block + 18 * i, 18);
        gfxAddListItem(attr.list, name, -1);
    }
    std::free(block);
    // Close only hides the list. It is destroyed when the next list opens or when its window is
    // closed.
    gfxCreateButton(list_popup(), "attr_close", "Close", hide_cb, list_popup());
    place(list_popup(), x, y);
    gfxMapWidget(list_popup());
}
