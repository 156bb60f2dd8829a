// lummenu: graphic menus.
#include "platform/lummenu/lummenu.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin_qt.h"

// Turns a menu file into a window of tool buttons and passes clicks and pointer moves to the
// caller's two callbacks. gfxCreateGmenuSystem reads the whole file, lets gmenu_parse fill the
// definition and stores folder, callbacks and data before build_window makes one button per entry.
// Buttons keep the menu pointer and an entry index, so the record has to outlive the window, and
// gfxFreeGmenuSystem deletes the window first. Clicks arrive through gfxGmenuActivate, enter and
// leave events through HelpHover and gfxGmenuHover.
struct GfxGmenuSystemRec {
    GmenuDefinition def;
    std::string folder;
    GmenuCommandProc command = nullptr;
    GmenuHelpProc help = nullptr;
    void* data = nullptr;
    // Becomes null by itself if the widget is destroyed elsewhere, so freeing the menu does not
    // delete it twice.
    QPointer<QWidget> window;
};

namespace {

std::vector<std::string> words_of(const char* line) {
    std::vector<std::string> out;
    LexToken* list = gfxTokenize(line, nullptr);
    // Texts are copied out before the list is freed; a token without text still counts as an empty
    // word.
    for (LexToken* t = list; t && t->kind != LEX_END; t = t->next) out.emplace_back(t->text ? t->text : "");
    gfxFreeLexToken(&list);
    return out;
}

// Only the first argument is folded, so b has to be given in lower case.
bool same_word(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Shows the entry's help while the pointer is on its button.
class HelpHover : public QObject {
public:
    HelpHover(QObject* parent, GfxGmenuSystem m, int i) : QObject(parent), menu(m), index(i) {}
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::Enter) gfxGmenuHover(menu, index, 1);
        else if (ev->type() == QEvent::Leave) gfxGmenuHover(menu, index, 0);
        // False lets the button handle the event as well, which its own highlighting and tool tip
        // depend on.
        return false;
    }
    GfxGmenuSystem menu;
    int index;
};

std::string icon_path(const GfxGmenuSystemRec& m, const std::string& icon) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, "%s", icon.c_str());
    // References are replaced before the join, since a replaced name may itself be an absolute
    // path.
    gfxSubEnvs(buf, sizeof buf, 0);
    return path_join(m.folder, buf);
}

void build_window(GfxGmenuSystem m) {
    // Without a widget application no widget can be made; the menu then works with a null window.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    auto* w = new QWidget(nullptr, Qt::Tool);
    w->setObjectName("gmenu");
    // Closing the window just hides it; the widget stays until the menu is freed.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setWindowTitle(QString::fromStdString(m->def.title.empty() ? "Menu" : m->def.title));
    auto* grid = new QGridLayout(w);
    grid->setSpacing(2);
    int column = 0, row = -1;
    for (size_t i = 0; i < m->def.entries.size(); ++i) {
        const GmenuEntry& e = m->def.entries[i];
        // Starting at row -1 makes the first entry reset the column too.
        if (e.row != row) {
            row = e.row;
            column = 0;
        }
        auto* b = new QToolButton(w);
        b->setObjectName(QString("gmenu_%1").arg(i));
        b->setText(QString::fromStdString(e.label));
        if (!e.icon.empty()) {
            const QPixmap icon = gfxReadImage(icon_path(*m, e.icon).c_str());
            if (!icon.isNull()) {
                b->setIcon(QIcon(icon));
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            }
        }
        if (!e.help.empty()) b->setToolTip(QString::fromStdString(e.help));
        int index = static_cast<int>(i);
        QObject::connect(b, &QToolButton::clicked, [m, index] { gfxGmenuActivate(m, index); });
        // The button is the filter's parent and deletes it along with itself.
        b->installEventFilter(new HelpHover(b, m, index));
        grid->addWidget(b, row, column++);
    }
    m->window = w;
    w->show();
}

}  // namespace

int gmenu_parse(const char* text, GmenuDefinition* out) {
    if (!text || !out) return 1;
    *out = GmenuDefinition{};
    std::istringstream in(text);
    std::string line;
    int number = 0, row = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '*' || line[first] == '#') continue;
        std::vector<std::string> w = words_of(line.c_str());
        if (w.empty()) return number;
        if (same_word(w[0], "title")) {
            if (w.size() != 2) return number;
            out->title = w[1];
        } else if (same_word(w[0], "newline")) {
            if (w.size() != 1) return number;
            // Steps on only when the current row has a button, so leading or repeated newlines add
            // no empty row: button, newline, newline, button gives rows 0 and 1.
            if (!out->entries.empty() && out->entries.back().row == row) ++row;
        } else if (same_word(w[0], "button")) {
            // The count includes the keyword, so 3 to 5 words mean label and command plus up to
            // two optional texts.
            if (w.size() < 3 || w.size() > 5 || w[1].empty() || w[2].empty()) return number;
            GmenuEntry e;
            e.label = w[1];
            e.command = w[2];
            if (w.size() > 3) e.help = w[3];
            if (w.size() > 4) e.icon = w[4];
            e.row = row;
            out->entries.push_back(std::move(e));
        } else {
            return number;
        }
    }
    if (out->entries.empty()) return number + 1;
    return 0;
}

GfxGmenuSystem gfxCreateGmenuSystem(const char* path, GmenuCommandProc command, GmenuHelpProc help, void* data) {
    if (!path || !*path) return nullptr;
    InputFile state = InputFile::regular;
    std::FILE* f = gfxOpenInputFile(path, "rb", &state);
    if (!f) {
        if (state != InputFile::missing)
            std::fprintf(stderr, "Graphic menu %s %s.\n", path, gfxInputFileProblem(state));
        return nullptr;
    }
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    std::fclose(f);
    // gmenu_parse takes a terminated string and would silently stop at an embedded zero.
    if (text.find('\0') != std::string::npos) {
        std::fprintf(stderr, "Graphic menu %s is not a text file.\n", path);
        return nullptr;
    }
    auto* m = new GfxGmenuSystemRec();
    if (int bad = gmenu_parse(text.c_str(), &m->def)) {
        std::fprintf(stderr, "Graphic menu %s, error on line %d.\n", path, bad);
        delete m;
        return nullptr;
    }
    std::string p = path;
    size_t cut = p.find_last_of("/\\");
    m->folder = cut == std::string::npos ? std::string() : p.substr(0, cut);
    m->command = command;
    m->help = help;
    m->data = data;
    build_window(m);
    return m;
}

void gfxFreeGmenuSystem(GfxGmenuSystem m) {
    if (!m) return;
    if (m->window) delete m->window.data();
    delete m;
}

const GmenuDefinition* gfxGmenuDefinition(GfxGmenuSystem m) { return m ? &m->def : nullptr; }

void gfxGmenuActivate(GfxGmenuSystem m, int index) {
    if (!m || index < 0 || index >= static_cast<int>(m->def.entries.size())) return;
    if (m->command) m->command(m->def.entries[static_cast<size_t>(index)].command.c_str(), m->data);
}

void gfxGmenuHover(GfxGmenuSystem m, int index, int inside) {
    if (!m || index < 0 || index >= static_cast<int>(m->def.entries.size())) return;
    if (!m->help) return;
    const std::string& h = m->def.entries[static_cast<size_t>(index)].help;
    m->help(inside && !h.empty() ? h.c_str() : nullptr, m->data);
}

GfxWidget gfxGmenuWindow(GfxGmenuSystem m) { return m ? gfxHandle(m->window.data()) : nullptr; }
