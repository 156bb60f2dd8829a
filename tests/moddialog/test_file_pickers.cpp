// The file pickers of the shipped modifier files: a file that is read gets
// an open finder with its kind's filter, a file that is written a save
// finder that asks before replacing a file, a folder a folder finder, and a
// symbol name the symbol finder in the symbol folder.
#include "fixture.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <cstdio>
#include <strings.h>

#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/records.h"
#include "ui/display.h"

using namespace mdtest;

namespace {

constexpr int kSymbolFolderSub = 7;  // the drawing's symbol folder

struct FileRow {
    const char* file;
    const char* label;
    int kind;
    const char* filter;  // the second text, null for none
};

// Every file-name modifier the program ships.
const FileRow kFileRows[] = {
    {"opendraw", "file", WK_VZDFINDER, "*.vzd,*.sym"},
    {"openmdl", "file", WK_VZDFINDER, "*.vzd,*.sym"},
    {"openss", "file", WK_VZDFINDER, "*.vzd,*.sym"},
    {"clsdraw", "file", WK_FINDER_S, "*.vzd,*.sym"},
    {"clsmdl", "file", WK_FINDER_S, "*.vzd,*.sym"},
    {"saveas", "file", WK_FINDER_S, "*.vzd,*.sym"},
    {"saveas_d", "file", WK_FINDER_S, "*.vzd,*.sym"},
    {"saveenv", "file", WK_FINDER_S, "*.env"},
    {"indxf", "file", WK_FINDER, "*.dxf"},
    {"outdxf", "file", WK_FINDER_S, "*.dxf"},
    {"outxml", "file", WK_FINDER_S, "*.xml"},
    {"intdc", "file", WK_FINDER, "*.dx"},
    {"intdc", "enumerations", WK_FINDER, nullptr},
    {"intdc", "quekeys", WK_FINDER, nullptr},
    {"inbailey", "file", WK_FINDER, nullptr},
    {"inbailey", "tags", WK_FINDER, nullptr},
    {"inbailey", "modes", WK_FINDER, nullptr},
    {"infisher", "file", WK_FINDER, nullptr},
    {"abbadvant", "picture", WK_FINDER, nullptr},
    {"abbadvant", "source", WK_FINDER_D, nullptr},
    {"abbadvant", "target", WK_FINDER_D, nullptr},
    {"reccom", "file", WK_FINDER_S, nullptr},
    {"recout", "file", WK_FINDER_S, nullptr},
    {"repcom", "file", WK_FINDER, nullptr},
    {"runkmac", "file", WK_FINDER, nullptr},
    {"loadback", "file", WK_FINDER, nullptr},
    {"drawtfil", "file", WK_FINDER, nullptr},
    {"dumpnet", "file", WK_FINDER_S, nullptr},
    {"extatt", "file", WK_FINDER_S, nullptr},
    {"selsym", "folder", WK_FINDER_D, nullptr},
    {"defsym", "name", WK_FINDER_S, "*.sym"},
    {"drawsym", "name", WK_SYMFINDER, "*.sym"},
    {"drawcomp", "name", WK_SYMFINDER, "*.sym"},
    {"chgsym", "newname", WK_SYMFINDER, "*.sym"},
};

template <class F>
void each_node(ModifierNode* chain, const F& f) {
    for (ModifierNode* n = chain; n; n = n->next) {
        f(n);
        each_node(n->first_child, f);
    }
}

TEST(FilePickers, EveryShippedFileModifierHasTheFinderOfWhatItDoes) {
    const std::filesystem::path mods = std::filesystem::path(QUARN_TEST_DATA_DIR) / "mods";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mods)) {
        const std::string file = entry.path().filename().string();
        ModifierNode* tree = read_modifier_path(entry.path().c_str(), file.c_str());
        each_node(tree, [&](ModifierNode* n) {
            if (n->type != ModType::FILENAME) return;
            const FileRow* row = nullptr;
            for (const FileRow& r : kFileRows)
                if (file == r.file && strcasecmp(n->label, r.label) == 0) row = &r;
            ASSERT_NE(row, nullptr) << file << " " << n->label << ": a file modifier this table does not know";
            ++seen;
            EXPECT_EQ((n->flags & modflag::WIDGET) != 0, row->kind != 0) << file << " " << n->label;
            EXPECT_EQ(n->widget_kind, row->kind) << file << " " << n->label;
            EXPECT_STREQ(n->second_text, row->filter) << file << " " << n->label;
            // Its finder says in words what it asks for, not just its kind.
            const std::string title = finder_title(file.c_str(), n->label, GFX_FIND_OPEN);
            EXPECT_TRUE(title != "Choose a file" && title != file) << file << " " << n->label;
        });
        modifier_free(&tree);
    }
    EXPECT_EQ(seen, static_cast<int>(std::size(kFileRows)));
}

// What the real finder showed when a row's picker was clicked.
struct Seen {
    bool shown = false;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool confirms_overwrite = false;
    QStringList filters;
    QString folder;
    QString title;
};

class FilePickerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        symbols = dir / "library";
        std::filesystem::create_directories(symbols);
        old_symdir = std::getenv("KD_SYMDIR") ? std::getenv("KD_SYMDIR") : "";
        setenv("KD_SYMDIR", (symbols.string() + ";/elsewhere").c_str(), 1);
        dbDeleteSrec(drawing_context, kDrawingEntity, RecordType::DRAWING_PARAMETERS, kSymbolFolderSub, 1);
    }
    void TearDown() override {
        dbDeleteSrec(drawing_context, kDrawingEntity, RecordType::DRAWING_PARAMETERS, kSymbolFolderSub, 1);
        if (old_symdir.empty()) unsetenv("KD_SYMDIR");
        else setenv("KD_SYMDIR", old_symdir.c_str(), 1);
        gfxSetTestMode(1);
        UiTest::TearDown();
    }

    // Opens the shipped dialog of a command and clicks the picker of a row.
    Seen click_picker(const char* command, const char* label) {
        Seen seen;
        ModifierNode* tree = modifier_get(command, nullptr);
        EXPECT_NE(tree, nullptr) << command;
        if (!tree) return seen;
        modifier_dialog_show("Test", command, command, tree, nullptr);
        QWidget* level = popup(tree);
        gfxSetTestMode(0);
        QTimer::singleShot(0, [&seen] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            seen.shown = true;
            seen.accept = dlg->acceptMode();
            seen.mode = dlg->fileMode();
            seen.confirms_overwrite = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
            seen.filters = dlg->nameFilters();
            seen.folder = dlg->directory().absolutePath();
            seen.title = dlg->windowTitle();
            dlg->reject();
        });
        QWidget* r = nullptr;
        for (QWidget* w : level->findChildren<QWidget*>())
            if (w->objectName().compare(label, Qt::CaseInsensitive) == 0) r = w;
        EXPECT_NE(r, nullptr) << command << " " << label;
        if (r) click(r, "picker");
        gfxSetTestMode(1);
        press(level, "Cancel");
        drain();
        return seen;
    }

    std::filesystem::path symbols;
    std::string old_symdir;
};

TEST_F(FilePickerTest, ReadingOpensAnExistingFileAndWritingAsksBeforeReplacing) {
    struct Case {
        const char* command;
        const char* label;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
        const char* first_filter;
    };
    const Case cases[] = {
        {"saveas", "file", QFileDialog::AcceptSave, QFileDialog::AnyFile, "*.vzd *.sym"},
        {"indxf", "file", QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "*.dxf"},
        {"opendraw", "file", QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "*.vzd *.sym"},
        {"outdxf", "file", QFileDialog::AcceptSave, QFileDialog::AnyFile, "*.dxf"},
        {"selsym", "folder", QFileDialog::AcceptOpen, QFileDialog::Directory, nullptr},
    };
    for (const Case& c : cases) {
        const Seen s = click_picker(c.command, c.label);
        ASSERT_TRUE(s.shown) << c.command;
        EXPECT_EQ(s.accept, c.accept) << c.command;
        EXPECT_EQ(s.mode, c.mode) << c.command;
        if (c.accept == QFileDialog::AcceptSave) {
            EXPECT_TRUE(s.confirms_overwrite) << c.command;
        }
        if (c.first_filter) {
            ASSERT_FALSE(s.filters.isEmpty()) << c.command;
            EXPECT_EQ(s.filters.front(), c.first_filter) << c.command;
        }
    }
    // The symbol folder of the folder finder is the first of the list.
    EXPECT_EQ(click_picker("selsym", "folder").folder, QString::fromStdString(symbols.string()));
}

// A finder starts where the user works, whatever the last one browsed: in
// the drawing's folder, or without a drawing name in the working folder,
// and says in words what it asks for.
TEST_F(FilePickerTest, FindersStartWhereTheUserWorksAndSayWhatTheyAsk) {
    struct Case {
        const char* command;
        const char* label;
        const char* title;
    };
    const Case cases[] = {
        {"saveas", "file", "Save the drawing as"},
        {"dumpnet", "file", "Write the network report to"},
        {"outdxf", "file", "Write the drawing as DXF to"},
        {"opendraw", "file", "Open a drawing"},
    };
    const std::filesystem::path plant = dir / "plant";
    std::filesystem::create_directories(plant);
    for (const char* name : {"", "plant/unit.vzd"}) {
        SCOPED_TRACE(*name ? "a named drawing" : "a new drawing");
        std::snprintf(drawing_name, sizeof drawing_name, "%s", name);
        const QString expected = QString::fromStdString((*name ? plant : dir).string());
        // A symbol was picked just before, in the symbol folder.
        ASSERT_TRUE(click_picker("drawsym", "name").shown);
        for (const Case& c : cases) {
            const Seen s = click_picker(c.command, c.label);
            ASSERT_TRUE(s.shown) << c.command;
            EXPECT_EQ(QDir(s.folder).canonicalPath(), QDir(expected).canonicalPath()) << c.command;
            EXPECT_EQ(s.title, c.title) << c.command;
        }
    }
    drawing_name[0] = 0;
    // The symbol finder keeps to the symbol folder, under a title in words too.
    const Seen sym = click_picker("drawsym", "name");
    EXPECT_EQ(sym.folder, QString::fromStdString(symbols.string()));
    EXPECT_EQ(sym.title, "Choose the symbol to place");
}

TEST_F(FilePickerTest, SymbolNamesOpenTheSymbolFinderInTheSymbolFolder) {
    for (const char* command : {"drawsym", "drawcomp"}) {
        const Seen s = click_picker(command, "name");
        ASSERT_TRUE(s.shown) << command;
        EXPECT_EQ(s.mode, QFileDialog::ExistingFile) << command;
        ASSERT_FALSE(s.filters.isEmpty());
        EXPECT_EQ(s.filters.front(), "*.sym") << command;
        EXPECT_EQ(s.folder, QString::fromStdString(symbols.string())) << command;
    }
    // A new symbol is written: a save finder, in the same folder.
    const Seen def = click_picker("defsym", "name");
    EXPECT_EQ(def.accept, QFileDialog::AcceptSave);
    EXPECT_EQ(def.folder, QString::fromStdString(symbols.string()));
    // The drawing's own symbol folder comes first.
    const std::filesystem::path own = dir / "plant";
    std::filesystem::create_directories(own);
    const std::string text = own.string();
    dbAddSrec(drawing_context, kDrawingEntity, RecordType::DRAWING_PARAMETERS, kSymbolFolderSub,
              static_cast<int>(text.size() + 1), text.c_str());
    EXPECT_EQ(click_picker("drawsym", "name").folder, QString::fromStdString(text));
}

}  // namespace
