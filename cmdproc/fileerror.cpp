// Why a file cannot be read or written, said the same way everywhere (see
// fileerror.h).
#include "cmdproc/fileerror.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/msgtext.h"
#include "cmdproc/console.h"
#include "platform/lumsys/lumsys.h"

namespace {

// The words of the one form in English, said when app_msg cannot give its
// own (it is missing, or it cannot be read): a file problem is never silent.
struct English {
    // The msg::app entry number that text_of searches for. A number with no row here yields an
    // empty string once the catalogue has failed too.
    int number;
    // Each %s is filled from left to right, so the order of the placeholders must match the order
    // in which callers pass their arguments to text_of.
    const char* words;
};
// Rows with a leading newline and a closing full stop are whole messages. The others are fragments
// that go into the second %s of the two "cannot be" sentences, so they carry neither.
constexpr English kEnglish[] = {
    {msg::app::file_cannot_be_written, "\nThe file %s cannot be written: %s."},
    {msg::app::file_cannot_be_read, "\nThe file %s cannot be read: %s."},
    {msg::app::reason_folder_missing, "the folder %s does not exist"},
    {msg::app::reason_not_a_folder, "%s is not a folder"},
    {msg::app::reason_no_permission, "permission is denied"},
    {msg::app::reason_folder_not_writable, "you may not write in the folder %s"},
    {msg::app::reason_disk_full, "the disk is full"},
    {msg::app::reason_quota_used, "the disk quota is used up"},
    {msg::app::reason_too_large, "the file would be larger than the system allows"},
    {msg::app::reason_read_only_system, "the file system is read-only"},
    {msg::app::reason_name_too_long, "the name is too long"},
    {msg::app::reason_does_not_exist, "it does not exist"},
    {msg::app::reason_is_folder, "it is a folder"},
    {msg::app::reason_is_fifo, "it is a FIFO"},
    {msg::app::reason_is_character_device, "it is a character device"},
    {msg::app::reason_is_block_device, "it is a block device"},
    {msg::app::reason_is_socket, "it is a socket"},
    {msg::app::reason_not_regular, "it is not a regular file"},
    {msg::app::reason_read_only, "it is read-only"},
    {msg::app::reason_bad_link, "it is a symbolic link that leads nowhere"},
    {msg::app::reason_system, "the system reports \"%s\""},
    {msg::app::reason_empty, "it is empty"},
    {msg::app::reason_no_image, "it holds no image that can be shown"},
    {msg::app::file_last_line_unended,
     "\nThe last line of the file %s, line %s, has no line end and is read as it "
     "stands."},
    {msg::app::reason_line_unreadable, "line %s cannot be read and is left out"},
    {msg::app::reason_lines_unreadable, "%s of its lines cannot be read (the first is line %s) and are left out"},
    {msg::app::reason_bad_count, "its first line is no count of 1 to 64"},
    {msg::app::reason_command_file_error, "command file error at line %s (check %s): >>%s<<"},
};

// Entry `number` of app_msg with its texts put in for its %s, in the
// catalogue's words, else in English.
template <class... A>
std::string text_of(int number, const A&... arguments) {
    std::string out;
    // The std::string temporaries live until the end of this full expression, so the c_str()
    // pointers stay valid for the whole call to msg_text.
    if (msg_text("app_msg", number, out, std::string(arguments).c_str()...)) return out;
    // The empty first element keeps the array from having zero length when no arguments are
    // passed, which is why filling starts at index 1.
    const std::string given[] = {std::string(), std::string(arguments)...};
    for (const English& e : kEnglish) {
        if (e.number != number) continue;
        size_t next = 1;
        for (const char* p = e.words; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                // A placeholder with no argument left is dropped. With the arguments "a.txt" and
                // "it is empty", "\nThe file %s cannot be read: %s." becomes "\nThe file a.txt
                // cannot be read: it is empty."
                if (next < std::size(given)) out += given[next++];
                ++p;
            } else {
                out += *p;
            }
        }
    }
    return out;
}

// Works on the text alone, without touching the disk: "plans/a.txt" gives "plans", "/a.txt" gives
// "/", and a bare "a.txt" gives ".", so the result can go straight to stat or access.
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What kind of thing other than a regular file stands at a name.
int kind_reason(const struct stat& sb) {
    // The caller has already ruled out a regular file, and its stat follows symbolic links, so a
    // link is judged here by what it leads to.
    if (S_ISDIR(sb.st_mode)) return msg::app::reason_is_folder;
    if (S_ISFIFO(sb.st_mode)) return msg::app::reason_is_fifo;
    if (S_ISCHR(sb.st_mode)) return msg::app::reason_is_character_device;
    if (S_ISBLK(sb.st_mode)) return msg::app::reason_is_block_device;
    if (S_ISSOCK(sb.st_mode)) return msg::app::reason_is_socket;
    return msg::app::reason_not_regular;
}

// The folder the file would be in, when it is missing or is no folder (a
// part of the path is a file); empty when the folder stands.
std::string folder_reason(const std::string& path) {
    const std::string folder = folder_of(path);
    struct stat sb {};
    if (stat(folder.c_str(), &sb) == 0) {
        // A path that stands but is no folder leaves this branch and goes on to the search below,
        // as ENOTDIR does.
        if (S_ISDIR(sb.st_mode)) return {};
    } else if (errno == ENOENT) {
        return text_of(msg::app::reason_folder_missing, folder);
    } else if (errno != ENOTDIR) {
        // Other failures, such as a folder that may not be searched, say nothing about whether it
        // exists. The empty result lets the caller go on to its other checks and the error code.
        return {};
    }
    // The first part of the path that stands and is no folder.
    for (size_t end = path.find('/', 1); end != std::string::npos; end = path.find('/', end + 1)) {
        // Prefixes grow one part at a time, and starting the search at 1 skips a leading slash.
        // For "/a/b/c/d.txt" where "/a/b" is a file, "/a" passes as a folder and "/a/b" is the one
        // named, rather than "/a/b/c".
        const std::string part = path.substr(0, end);
        if (stat(part.c_str(), &sb) == 0 && !S_ISDIR(sb.st_mode)) return text_of(msg::app::reason_not_a_folder, part);
    }
    // Reached when no prefix could be confirmed as something other than a folder, for instance
    // because the path changed between the calls. The whole folder is named instead.
    return text_of(msg::app::reason_not_a_folder, folder);
}

// Turns an error code into words without looking at the disk. The callers try their own checks of
// the path first, since those can name the exact folder or kind of file.
std::string errno_reason(FileUse use, int error) {
    switch (error) {
    case ENOSPC: return text_of(msg::app::reason_disk_full);
    case EDQUOT: return text_of(msg::app::reason_quota_used);
    case EFBIG: return text_of(msg::app::reason_too_large);
    case EACCES:
    case EPERM: return text_of(msg::app::reason_no_permission);
    case EROFS: return text_of(msg::app::reason_read_only_system);
    case ENAMETOOLONG: return text_of(msg::app::reason_name_too_long);
    case EISDIR: return text_of(msg::app::reason_is_folder);
    case ELOOP: return text_of(msg::app::reason_bad_link);
    case ENOENT:
        // Only a read may say this. For a write, a file that does not exist yet is no obstacle, so
        // ENOENT falls through to the system's own words.
        if (use == FileUse::read) return text_of(msg::app::reason_does_not_exist);
        break;
    default: break;
    }
    // Error 0 would make strerror describe success inside a failure message, so it is worded as
    // EIO.
    return text_of(msg::app::reason_system, std::strerror(error ? error : EIO));
}

// Goes from the most specific cause to the least: what stands at the name itself, then a missing
// or false folder, then the folder's rights, and last the error code.
std::string write_reason(const char* path, int error) {
    switch (gfxOutputFileState(path)) {
    case OutputFile::writable: break;
    case OutputFile::folder: return text_of(msg::app::reason_is_folder);
    case OutputFile::fifo: return text_of(msg::app::reason_is_fifo);
    case OutputFile::character_device: return text_of(msg::app::reason_is_character_device);
    case OutputFile::block_device: return text_of(msg::app::reason_is_block_device);
    case OutputFile::socket: return text_of(msg::app::reason_is_socket);
    case OutputFile::special: return text_of(msg::app::reason_not_regular);
    case OutputFile::read_only: return text_of(msg::app::reason_read_only);
    case OutputFile::bad_link: return text_of(msg::app::reason_bad_link);
    }
    bool ok = true;
    // The folder checks below use the name the links lead to, because that folder, not the one
    // holding the link, decides whether the write can succeed.
    const std::string target = gfxFollowLinks(path, &ok);
    if (std::string why = folder_reason(target); !why.empty()) return why;
    // Disk errors say more than the folder's rights; a refused write is
    // told by the folder it would go into.
    if (error != ENOSPC && error != EDQUOT && error != EFBIG) {
        const std::string folder = folder_of(target);
        // Creating a name in a folder needs both write and search permission on it, hence the two
        // bits together.
        if (access(folder.c_str(), W_OK | X_OK) != 0) {
            if (errno == EROFS) return text_of(msg::app::reason_read_only_system);
            // Any other failure of access falls through, so the error the caller met is what gets
            // reported.
            if (errno == EACCES || errno == EPERM) return text_of(msg::app::reason_folder_not_writable, folder);
        }
    }
    return errno_reason(FileUse::write, error);
}

std::string read_reason(const char* path, int error) {
    struct stat sb {};
    if (stat(path, &sb) == 0) {
        // This comes before the permission test, so a folder is called a folder even when it may
        // not be read either.
        if (!S_ISREG(sb.st_mode)) return text_of(kind_reason(sb));
        if (access(path, R_OK) != 0 && (errno == EACCES || errno == EPERM))
            return text_of(msg::app::reason_no_permission);
        // The file now looks regular and readable, so only the caller's error can explain the
        // failure.
        return errno_reason(FileUse::read, error);
    }
    // Must be saved here, as folder_reason makes its own stat calls and may overwrite errno.
    const int looked = errno;
    if (std::string why = folder_reason(path); !why.empty()) return why;
    // ENOENT from the look just made outranks the caller's code, and any result of that look
    // replaces a code of 0. With error EIO, looked ENOENT gives "it does not exist", while looked
    // EACCES leaves the EIO wording.
    return errno_reason(FileUse::read, looked == ENOENT || !error ? looked : error);
}

int message_of(FileUse use) {
    return use == FileUse::write ? msg::app::file_cannot_be_written : msg::app::file_cannot_be_read;
}

// Removes newlines at both ends only, keeping those inside. Text made up of nothing but newlines
// gives an empty string, which the test for npos covers before substr is reached.
std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of('\n');
    const size_t end = text.find_last_not_of('\n');
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// The report on the console, and in a box while the program is interactive.
void say(const std::string& text, bool box) {
    // The text goes out with its leading newline, which ends any line the console has open.
    // Nothing is printed while console output is off and the user does not have the turn, yet the
    // box can still appear.
    console_print_message(text.c_str());
    if (box && is_interactive() && cmd_hooks().warning_box) cmd_hooks().warning_box(trimmed(text).c_str());
}

}  // namespace

// A null path is treated as an empty one, so the checks below get a valid C string.
std::string file_problem_reason(FileUse use, const char* path, int error) {
    const char* p = path ? path : "";
    return use == FileUse::write ? write_reason(p, error) : read_reason(p, error);
}

// Gives the same sentence as report_file_problem but prints nothing and has no newlines around it,
// for callers that place it themselves.
std::string file_problem_text(FileUse use, const char* path, int error) {
    return trimmed(text_of(message_of(use), path ? path : "", file_problem_reason(use, path, error)));
}

void report_file_problem(FileUse use, const char* path, int error, bool box) {
    say(text_of(message_of(use), path ? path : "", file_problem_reason(use, path, error)), box);
}

std::FILE* open_program_file(const char* path, InputFile* state) {
    InputFile found = InputFile::missing;
    std::FILE* f = gfxOpenInputFile(path, "rb", &found);
    // Taken directly after the open, before the reporting calls can change errno.
    const int error = errno;
    if (state) *state = found;
    // A missing file is not reported: the caller sees null and, if it passed `state`, can tell
    // this case from a file that exists but did not open.
    if (!f && found != InputFile::missing) report_file_problem(FileUse::read, path, error);
    return f;
}

// Replaces the contents of `bytes`. False comes with an empty string, and an empty file gives true
// with an empty string, so the return value is what tells them apart. A missing file gives false
// without a message.
bool read_program_file(const char* path, std::string* bytes) {
    bytes->clear();
    std::FILE* f = open_program_file(path);
    if (!f) return false;
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes->append(block, n);
    // fread returns 0 both at the end of the file and on an error, and ferror separates the two.
    // It and errno are read before fclose, which ends the stream and may change errno.
    const bool failed = std::ferror(f) != 0;
    const int error = errno;
    std::fclose(f);
    if (failed) {
        // Drops the blocks read before the failure, so no caller works on part of a file.
        bytes->clear();
        report_file_problem(FileUse::read, path, error);
        return false;
    }
    return true;
}

void report_program_file(const char* path, int reason, const std::string& first, const std::string& second,
                         const std::string& third) {
    std::string why;
    switch (reason) {
    case msg::app::file_last_line_unended:
        // This entry is a whole sentence about a file that was still read, so it is not wrapped in
        // "cannot be read" like the reasons below.
        say(text_of(msg::app::file_last_line_unended, path ? path : "", first), false);
        return;
    case msg::app::reason_line_unreadable: why = text_of(msg::app::reason_line_unreadable, first); break;
    case msg::app::reason_lines_unreadable: why = text_of(reason, first, second); break;
    case msg::app::reason_command_file_error: why = text_of(reason, first, second, third); break;
    // For reasons without placeholders; `first`, `second` and `third` are not used here.
    default: why = text_of(reason); break;
    }
    say(text_of(msg::app::file_cannot_be_read, path ? path : "", why), false);
}

void report_unusable_catalogues() {
    const char* data = get_gfxdata();
    // Without a data folder there is no path to name, so nothing is checked.
    if (!data) return;
    for (const char* name : msg::catalogues) {
        const InputFile state = gfxMsgCatalogueState(name);
        const std::string path = path_join(data, name);
        MsgCatalogueReading r;
        if (state != InputFile::regular) {
            // read_reason examines the path before it turns to the code, so a folder in a
            // catalogue's place is reported as a folder. EIO supplies the words only when that
            // look explains nothing. If the unusable catalogue is app_msg itself, text_of falls
            // back on the English table.
            report_file_problem(FileUse::read, path.c_str(), state == InputFile::missing ? ENOENT : EIO);
        } else if (gfxMsgCatalogueReading(name, &r)) {
            // Said once each, at start.
            if (r.empty) report_program_file(path.c_str(), msg::app::reason_empty);
            // These checks are independent of each other: one catalogue can get both this report
            // and one about unreadable lines.
            if (r.unended_line)
                report_program_file(path.c_str(), msg::app::file_last_line_unended, std::to_string(r.unended_line));
            // A single bad line is named by its number alone; from two on, the count and the first
            // line number are given.
            if (r.unreadable_lines == 1)
                report_program_file(path.c_str(), msg::app::reason_line_unreadable, std::to_string(r.first_unreadable));
            else if (r.unreadable_lines > 1)
                report_program_file(path.c_str(), msg::app::reason_lines_unreadable, std::to_string(r.unreadable_lines),
                                    std::to_string(r.first_unreadable));
        }
    }
}
