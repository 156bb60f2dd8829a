// Feeds arbitrary bytes to the message-catalogue reader and formats every
// entry it reads with several argument lists (integers, reals, texts, none):
// each entry must be formatted or refused, never crash, read past its
// arguments or grow past the message limit. One run also goes through
// gfxGetMsgText over a catalogue file in a data folder of the harness's own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "fuzz/memfile.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumsys/msgtext_parse.h"

namespace {

constexpr size_t kMaxMessage = 64 * 1024;

const std::string& data_dir() {
    static std::string dir = [] {
        std::string s = fuzz_temp_folder("msgcat");
        setenv("QUARN_DATA", s.c_str(), 1);
        return s;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = !data_dir().empty();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    MsgCatalogue cat;
    msg_parse_catalogue(in, "fuzz_msg", &cat);

    const std::string big(5000, 'w');
    const MsgArg lists[][4] = {
        {MsgArg(42), MsgArg(-7), MsgArg(255), MsgArg(0)},
        {MsgArg(2.5), MsgArg(-1e300), MsgArg(1e-9), MsgArg(3.0)},
        {MsgArg("name.vzd"), MsgArg(nullptr), MsgArg(big.c_str()), MsgArg("x")},
        {MsgArg("a"), MsgArg(1), MsgArg(2.0), MsgArg("b")},
    };
    for (const auto& entry : cat) {
        if (entry.first < 0) std::abort();
        for (const auto& args : lists)
            for (int count = 0; count <= 4; ++count) {
                std::string out;
                if (msg_format_text(entry.second, args, count, out) && out.size() > kMaxMessage) std::abort();
            }
    }

    // The catalogue as a file of the data folder (in memory), looked up
    // once: the file is read once per name, so each run uses a name of its
    // own and the file is removed after.
    static unsigned run = 0;
    if (run++ % 64 == 0 && !cat.empty()) {
        const std::string name = "fz" + std::to_string(run) + "_msg";
        const std::string path = data_dir() + "/" + name;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
            const int number = cat.begin()->first;
            gfxGetMsgText(name.c_str(), number, 1, "t", 2.0);
            gfxGetMsgText(name.c_str(), number);
            gfxClearSys(1);
            std::filesystem::remove(path);
        }
    }
    return 0;
}
