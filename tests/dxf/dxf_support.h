// Shared pieces of the DXF tests: DXF text built group by group, and the
// independent reader (ezdxf, run through python3) that makes and checks
// files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A DXF text from (code, value) pairs.
inline std::string dxf_groups(std::initializer_list<std::pair<int, std::string>> groups) {
    std::string out;
    for (const auto& [code, value] : groups) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// The python3 that can import ezdxf, or empty.
inline const std::string& ezdxf_python() {
    static const std::string found = [] {
        for (const char* py : {"/usr/bin/python3", "python3"}) {
            const std::string cmd = std::string(py) + " -c 'import ezdxf' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0) return std::string(py);
        }
        return std::string();
    }();
    return found;
}

// Runs a python script with ezdxf imported; its standard output, and
// *status its exit status.
inline std::string run_ezdxf(const std::string& dir, const std::string& script, int* status) {
    const std::string file = dir + "/script.py";
    std::ofstream(file) << "import sys, ezdxf\n" << script;
    const std::string cmd = ezdxf_python() + " " + file + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int rc = pclose(p);
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    } else {
        *status = -1;
    }
    return out;
}

#define SKIP_WITHOUT_EZDXF()                                                       \
    do {                                                                           \
        if (ezdxf_python().empty()) GTEST_SKIP() << "python3 cannot import ezdxf"; \
    } while (0)
