// abbadvant: Advant operator pictures converted by an outside plug-in (see
// platform/advant/quarn_advant.h), one picture into the open drawing, or
// every "*.g" picture under a folder tree into a drawing file of its own.
//
// The plug-in is loaded for the length of one command from the absolute
// path that QUARN_ADVANT_PLUGIN names, never by a bare name or from the
// current folder, and it must have been built for this program's interface
// version. A batch keeps each picture's sub-folder under the target folder,
// so pictures of the same name never overwrite each other.
#include "import/advant/advant.h"

#include <dlfcn.h>
#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "platform/advant/quarn_advant.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"
#include "ui/layertool.h"
#include "ui/main_window.h"

namespace fs = std::filesystem;
using cmd::ctx;

namespace {

// Lets a converter library draw into the open drawing through a table of callbacks, most of which
// check what the library passes before they touch the database. The command reads its options,
// lists the pictures, asks about unsaved changes and loads the library, and only then calls
// convert, once for a single picture or once for each file of a batch. Callbacks and command share
// the current drawing through ctx(), so convert fills whichever drawing is open at that moment. In
// a batch each picture therefore needs a fresh drawing before its call and a save after it.
constexpr const char* kPluginVariable = "QUARN_ADVANT_PLUGIN";
constexpr int kDrawingParametersPalette = 3;
constexpr int kDrawingParametersColours = 4;

// The plug-in, unloaded when the command leaves by whatever way.
struct Plugin {
    // Owned by this struct. convert points into the library, so it must not be called after the
    // destructor has closed the handle.
    void* handle = nullptr;
    QuarnAdvantConvert convert = nullptr;
    ~Plugin() {
        if (handle) dlclose(handle);
    }
};

// Gives a complete entity or none: if one of the four setters fails, the half-made entity is
// deleted and 0 is returned, the same answer as for a refused type.
int api_new_entity(void*, int type, int layer, int viewport, int depth) {
    // ATTRIBUTE itself is refused, BEZIER is still accepted.
    if (type <= EntityType::ATTRIBUTE || type > EntityType::BEZIER) return 0;
    const int e = dbNewEntity(ctx());
    if (!e) return 0;
    if (!dbSetType(ctx(), e, type) || !dbSetLayer(ctx(), e, layer) || !dbSetViewport(ctx(), e, viewport) ||
        !dbSetDepth(ctx(), e, depth)) {
        dbDeleteEntity(ctx(), e);
        return 0;
    }
    // Stacked only after all setters have succeeded, so undo gets no entry for an entity that was
    // deleted above.
    dbStackUndo(ctx(), e, kUndoCreated);
    return e;
}

int ordinary(int e) { return e >= kFirstOrdinaryEntity && dbEntityType(ctx(), e) >= 0; }

int api_add_record(void*, int e, int type, int sub, int length, const void* data) {
    // A record of length 0 may come with null data; a positive length may not.
    if (!ordinary(e) || length < 0 || (length > 0 && !data)) return 0;
    return dbAddSrec(ctx(), e, type, sub, length, data);
}

int api_add_attribute(void*, int e, const char* name, const char* value) {
    if (!ordinary(e) || !name) return 0;
    return value ? dbAddAttr(ctx(), e, name, 1, value) : dbAddAttr(ctx(), e, name, 0, nullptr);
}

int api_connect(void*, int parent, int child, int kind) {
    if (!ordinary(parent) || !ordinary(child)) return 0;
    const int16_t id = static_cast<int16_t>(child);
    return dbConnect(ctx(), parent, &id, 1, RecordType::CHILD_LIST, kind);
}

int api_regenerate(void*, int e) { return ordinary(e) && dbRegen(ctx(), e); }

void print_text(const char* text) {
    if (text) console_print(text);
}

QuarnAdvantContext api() {
    // Value-initialised, so a member not assigned below reaches the plug-in as zero or null, not
    // as leftover stack contents.
    QuarnAdvantContext c{};
    c.abi = QUARN_ADVANT_ABI_VERSION;
    c.size = sizeof c;
    c.new_entity = api_new_entity;
    c.add_record = api_add_record;
    c.add_attribute = api_add_attribute;
    c.connect = api_connect;
    c.regenerate = api_regenerate;
    return c;
}

bool load(Plugin* p) {
    const char* path = std::getenv(kPluginVariable);
    const std::string where = path && *path ? path : "(no converter: set QUARN_ADVANT_PLUGIN)";
    // Tested before dlopen, which would search the library path for a name without a slash.
    if (!path || !*path || path[0] != '/') {
        console_print(("\nFailed to load " + where + "\n").c_str());
        return false;
    }
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a conversion;
    // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
    p->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!p->handle) {
        console_print(("\nFailed to load " + where + "\n").c_str());
        return false;
    }
    auto abi = reinterpret_cast<QuarnAdvantAbi>(dlsym(p->handle, "quarn_advant_abi"));
    // A library without the version function counts as version 0 and goes through the same
    // comparison. On a false return the handle stays in *p, and the caller's Plugin closes it.
    const uint32_t version = abi ? abi() : 0;
    if (version != QUARN_ADVANT_ABI_VERSION) {
        print_message("app_msg", msg::app::converter_for_another_version, where.c_str(), static_cast<int>(version),
                      static_cast<int>(QUARN_ADVANT_ABI_VERSION));
        return false;
    }
    p->convert = reinterpret_cast<QuarnAdvantConvert>(dlsym(p->handle, "convert"));
    return p->convert != nullptr;
}

// The pictures under `folder`: its own in name order, then each sub-folder's.
void collect(const fs::path& folder, std::vector<fs::path>* out) {
    std::error_code ec;
    std::vector<fs::path> files, folders;
    // An error ends the loop without a message; the names gathered up to then are still sorted and
    // returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status looks at the link itself, so a link is neither a folder nor a regular
        // file here, and a link back to a parent cannot cause endless recursion.
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(st)) folders.push_back(it->path());
        else if (fs::is_regular_file(st) && it->path().extension() == ".g") files.push_back(it->path());
    }
    // directory_iterator promises no order; sorting makes a batch run the same way each time.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    out->insert(out->end(), files.begin(), files.end());
    for (const fs::path& f : folders) collect(f, out);
}

// Each loop deletes until no matching record is left, so the drawing ends up with the one colour
// table added last, whatever the plug-in stored.
void store_display_colours() {
    while (dbDeleteSrec(ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, kDrawingParametersPalette, 1)) {
    }
    while (dbDeleteSrec(ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, kDrawingParametersColours, 1)) {
    }
    while (dbDeleteSrec(ctx(), kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 1)) {
    }
    const std::vector<uint32_t> colours = display_colours_read();
    dbAddSrec(ctx(), kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0,
              static_cast<int>(colours.size() * sizeof(uint32_t)), colours.data());
}

}  // namespace

std::vector<std::string> advant_collect_files(const char* folder) {
    std::vector<fs::path> found;
    if (folder) collect(folder, &found);
    std::vector<std::string> out;
    for (const fs::path& p : found) out.push_back(p.string());
    return out;
}

// Input Advant [Picture path] [Value n] [Second n] [Source path] [Target path] :
void abbadvant(ValueNode* values, char) {
    const char* picture = option_text(find_option(opt::abbadvant::picture, values), 0);
    const char* source = option_text(find_option(opt::abbadvant::source, values), 0);
    const char* target = option_text(find_option(opt::abbadvant::target, values), 0);
    if (!picture && !source) abort_command(ABORT_NORMAL);
    if (!picture && !target) {
        print_message("app_msg", msg::app::give_output_folder);
        abort_command(ABORT_NORMAL);
    }
    const intptr_t value = option_int(find_option(opt::abbadvant::value, values), 0);
    const intptr_t value2 = option_int(find_option(opt::abbadvant::second, values), 0);
    // Listed before the question below, so an empty batch does not ask about discarding changes.
    const std::vector<std::string> files = picture ? std::vector<std::string>{} : advant_collect_files(source);
    // A batch empties the drawing for every picture: ask before the first.
    if (!picture && !files.empty() && drawing_has_unsaved_changes() && is_interactive() &&
        !gfxMessageConfirmDiscard("app_msg", msg::app::discard_unsaved_changes))
        abort_command(ABORT_NORMAL);

    Plugin plugin;
    // Loaded before the first dbDeleteDatabase, so a missing or refused plug-in leaves the open
    // drawing untouched.
    if (!load(&plugin)) abort_command(ABORT_NORMAL);
    QuarnAdvantContext context = api();
    if (picture) {
        if (plugin.convert(&context, picture, value, value2, print_text) != 0)
            print_message("app_msg", msg::app::picture_not_converted, picture);
        abort_command(ABORT_NORMAL);
    }
    int converted = 0, failed = 0;
    const fs::path from(source), to(target);
    for (size_t i = 0; i < files.size(); ++i) {
        status_progress(static_cast<int>(100 * i / files.size()), "Converting pictures");
        const fs::path file(files[i]);
        // The path below the source folder is kept: with source /src and target /out, /src/a/b.g
        // becomes /out/a/b.vzd.
        const fs::path out = (to / fs::relative(file, from)).replace_extension(".vzd");
        // Undo is cleared last, so the entries made while the new drawing was set up go too.
        dbDeleteDatabase(ctx());
        init_new_drawing();
        zoom_drawing();
        dbClearUndo(ctx());
        if (plugin.convert(&context, file.c_str(), value, value2, print_text) != 0) {
            print_message("app_msg", msg::app::picture_not_converted, file.c_str());
            ++failed;
            continue;
        }
        store_display_colours();
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        // create_directories reports through ec, while the message below reads errno; copying the
        // value lets one report serve both a folder failure and a save failure.
        errno = ec.value();
        if (ec || dbSavePart(ctx(), out.c_str(), nullptr) != DB_SAVE_OK) {
            // A whole batch would bring a box for every picture: the console only.
            report_file_problem(FileUse::write, out.c_str(), errno, false);
            ++failed;
            continue;
        }
        ++converted;
    }
    status_progress(100, "");
    dbClearUndo(ctx());
    print_message("app_msg", msg::app::pictures_converted, converted, failed);
    abort_command(ABORT_NORMAL);
}

void advant_register_commands() { register_command_handler("abbadvant", abbadvant); }
