// The animation dialog (lumanim.h). The fields the dialog shows are one
// list of named texts taken from the animation and put back into it, so the
// window and the scripted answers of headless runs edit the same thing.
#include "platform/lumanim/lumanim.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumtrend/lumtrend.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/testmode.h"

namespace {

// The name serves three purposes: the label in the window, the key in a scripted answer and the
// key write_form looks the value up by. Renaming it in one place only breaks the round trip.
struct Field {
    std::string name;
    std::string value;
};

// All four cells stay texts while being edited; write_form turns value and colour into numbers.
struct Row {
    std::string value, condition, shown, colour;
};

// What the dialog edits, as texts.
struct Form {
    int mode = 0;
    std::vector<Field> fields;
    std::vector<Row> rows;

    // Null for a name the mode does not have, so a scripted answer can change the fields read_form
    // listed but cannot add new ones.
    std::string* field(const std::string& name) {
        for (Field& f : fields)
            if (f.name == name) return &f.value;
        return nullptr;
    }
};

std::string text(const char* t) { return t ? t : ""; }
std::string number(int v) { return std::to_string(v); }
// The whole text has to be a decimal number: "12" gives 12, while "12x", "12 " and the empty text
// give the fallback.
int to_int(const std::string& s, int fallback) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return end && end != s.c_str() && *end == 0 ? static_cast<int>(v) : fallback;
}
// The slot owns its text: the old one is released with free and replaced by a fresh copy, so it
// must hold null or a text that free accepts.
void put(char** slot, const std::string& value) {
    std::free(*slot);
    *slot = rvCopyText(value.c_str());
}

// Lists only the fields of the animation's own kind. When that part is missing the list stays
// empty, and write_form tests the same pointers, so nothing is written for it.
Form read_form(const AniData& a, int mode) {
    Form f;
    f.mode = mode;
    if (mode == ANI_VARIABLE && a.variable) {
        f.fields = {{"variable", text(a.variable->variable)},
                    {"format", text(a.variable->format)},
                    {"colour", number(a.variable->default_colour)}};
    } else if (mode == ANI_GRAPHIC) {
        f.fields = {{"colour", number(a.state ? a.state->default_colour : 0)}};
        for (int i = 0; i < a.row_count && a.rows; ++i)
            f.rows.push_back(
                {number(a.rows[i].value), text(a.rows[i].condition), text(a.rows[i].shown), number(a.rows[i].colour)});
    } else if (mode == ANI_RECTANGLE && a.rectangle) {
        f.fields = {{"expression", text(a.rectangle->expression)},
                    {"lower_left", text(a.rectangle->lower_left)},
                    {"upper_right", text(a.rectangle->upper_right)},
                    {"colour", number(a.rectangle->colour)}};
    } else if (mode == ANI_TREND && a.trend) {
        f.fields = {{"base", text(a.trend->base)}, {"dataset", text(a.trend->dataset)}};
    }
    return f;
}

// The reverse of read_form, using the same field names. The names must match, because a name that
// is not found yields an empty text and put would then wipe the stored one.
void write_form(const Form& f, AniData* a) {
    auto value = [&](const char* name) {
        for (const Field& x : f.fields)
            if (x.name == name) return x.value;
        return std::string();
    };
    if (f.mode == ANI_VARIABLE && a->variable) {
        put(&a->variable->variable, value("variable"));
        put(&a->variable->format, value("format"));
        // A colour that is not a number keeps the value the animation already had.
        a->variable->default_colour = to_int(value("colour"), a->variable->default_colour);
    } else if (f.mode == ANI_GRAPHIC) {
        if (a->state) a->state->default_colour = to_int(value("colour"), a->state->default_colour);
        // The old rows are released under the old row_count, so this has to run before the count
        // is overwritten. The texts are freed one by one, the array with delete[].
        for (int i = 0; a->rows && i < a->row_count; ++i) {
            std::free(a->rows[i].condition);
            std::free(a->rows[i].shown);
        }
        delete[] a->rows;
        a->row_count = static_cast<int32_t>(f.rows.size());
        a->rows = f.rows.empty() ? nullptr : new AniItem[f.rows.size()]();
        for (size_t i = 0; i < f.rows.size(); ++i) {
            AniItem& item = a->rows[i];
            item.value = to_int(f.rows[i].value, 0);
            item.match = f.rows[i].condition.empty() ? 0 : 2;
            item.condition = rvCopyText(f.rows[i].condition.c_str());
            item.shown = rvCopyText(f.rows[i].shown.c_str());
            // Rows are built anew, so there is no earlier colour to keep; an empty or unreadable
            // one becomes -1000.
            item.colour = to_int(f.rows[i].colour, -1000);
        }
    } else if (f.mode == ANI_RECTANGLE && a->rectangle) {
        put(&a->rectangle->expression, value("expression"));
        put(&a->rectangle->lower_left, value("lower_left"));
        put(&a->rectangle->upper_right, value("upper_right"));
        a->rectangle->colour = to_int(value("colour"), a->rectangle->colour);
    } else if (f.mode == ANI_TREND && a->trend) {
        put(&a->trend->base, value("base"));
        put(&a->trend->dataset, value("dataset"));
    }
}

// "field=value;row=v|condition|shown|colour;..." sets fields and adds rows.
void apply_script(const std::string& answer, Form* f) {
    // For example "colour=3;row=1|a|On|2" sets the colour field and appends one row after those
    // read from the entity. Items without "=" and unknown names are skipped.
    size_t start = 0;
    while (start < answer.size()) {
        size_t end = answer.find(';', start);
        if (end == std::string::npos) end = answer.size();
        const std::string item = answer.substr(start, end - start);
        // After the last item this is one past the size, which ends the loop.
        start = end + 1;
        // Only the first "=" separates, so "expression=a=b" sets expression to "a=b".
        const size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
        if (name == "row") {
            Row r;
            std::string* parts[] = {&r.value, &r.condition, &r.shown, &r.colour};
            size_t p = 0;
            // Cells that are not given stay empty: "5||On" yields value 5, an empty condition,
            // shown text On and no colour. Anything after a fourth bar is dropped.
            for (std::string* part : parts) {
                const size_t bar = value.find('|', p);
                *part = value.substr(p, bar == std::string::npos ? std::string::npos : bar - p);
                if (bar == std::string::npos) break;
                p = bar + 1;
            }
            f->rows.push_back(r);
        } else if (std::string* slot = f->field(name)) {
            *slot = value;
        }
    }
}

// The default stands for the trend mode, since config_ani_dialog refuses modes outside the four.
const char* title_of(int mode) {
    switch (mode) {
    case ANI_VARIABLE: return "Variable Animation";
    case ANI_GRAPHIC: return "Graphic Animation";
    case ANI_RECTANGLE: return "Rectangle Animation";
    default: return "Trend Animation";
    }
}

// Stands in for the user and returns true for confirmed. When no answer is waiting, the form is
// confirmed unchanged.
bool scripted(Form* f) {
    std::string answer;
    gfxTestTrace("dialog", title_of(f->mode));
    if (!testmode::next_answer(answer)) return true;
    // Only this copy is lowered for the comparison; apply_script gets the answer with its case
    // intact. The unsigned char cast is needed because tolower is undefined for negative values.
    std::string lower;
    for (char c : answer) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "no" || lower == "n" || lower == "cancel") return false;
    apply_script(answer, f);
    return true;
}

bool shown(Form* f) {
    QDialog dialog;
    dialog.setWindowTitle(title_of(f->mode));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    // Kept in the order of f->fields, since the read-back below pairs the two by index.
    std::vector<QLineEdit*> edits;
    for (const Field& field : f->fields) {
        auto* edit = new QLineEdit(QString::fromStdString(field.value));
        form->addRow(QString::fromStdString(field.name), edit);
        edits.push_back(edit);
    }
    layout->addLayout(form);
    QTableWidget* table = nullptr;
    if (f->mode == ANI_GRAPHIC) {
        // Four spare rows leave room for new entries: three existing rows give a table of seven.
        table = new QTableWidget(static_cast<int>(f->rows.size()) + 4, 4);
        table->setHorizontalHeaderLabels({"Value", "Condition", "Shown text", "Colour"});
        table->horizontalHeader()->setStretchLastSection(true);
        for (int i = 0; i < static_cast<int>(f->rows.size()); ++i) {
            const Row& r = f->rows[static_cast<size_t>(i)];
            const std::string cells[] = {r.value, r.condition, r.shown, r.colour};
            for (int c = 0; c < 4; ++c) table->setItem(i, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
        }
        layout->addWidget(table);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancelling leaves before anything is read back, so the form keeps its old texts.
    if (dialog.exec() != QDialog::Accepted) return false;
    for (size_t i = 0; i < edits.size(); ++i) f->fields[i].value = edits[i]->text().toStdString();
    if (table) {
        // The rows are rebuilt from the table, so clearing all four cells of a row removes it, and
        // untouched spare rows vanish.
        f->rows.clear();
        for (int i = 0; i < table->rowCount(); ++i) {
            Row r;
            std::string* cells[] = {&r.value, &r.condition, &r.shown, &r.colour};
            bool any = false;
            for (int c = 0; c < 4; ++c) {
                // A cell that was never filled has no item and counts as empty.
                QTableWidgetItem* item = table->item(i, c);
                *cells[c] = item ? item->text().toStdString() : std::string();
                any = any || !cells[c]->empty();
            }
            if (any) f->rows.push_back(r);
        }
    }
    return true;
}

}  // namespace

// Only the first entity of the list is read and written.
int config_ani_dialog(DrawingContext* d, const int* entities, int count, int mode, int) {
    if (!d || !entities || count < 1 || mode < ANI_VARIABLE || mode > ANI_TREND) return 0;
    const int e = entities[0];
    AniData* a = rvReadAniData(d, e, mode);
    if (!a) return 0;
    Form f = read_form(*a, mode);
    // Without a window system, or in test mode, no window is opened and the scripted answer
    // decides.
    const bool ok = gfxTestMode() || !gfxInitialized() ? scripted(&f) : shown(&f);
    if (ok) {
        write_form(f, a);
        rvWriteAniData(d, e, a);
    }
    // Reached after both confirming and cancelling, as the animation read above belongs to this
    // function.
    rvFreeAniData(a);
    return ok ? 1 : 0;
}
