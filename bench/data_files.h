// Folders and whole files for the bench's data generators (tool_bench_data,
// report_bench_mail): each failure names the program (kProgram, which the generator
// defines before including this) and the path, and stops the program.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench_data {

[[noreturn]] inline void fail(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s: %s\n", program, what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Files are written whole through one stdio stream each.
class OutFile {
public:
    OutFile(const char* program, const std::string& path)
        : program_(program), path_(path), f_(std::fopen(path.c_str(), "wb")) {
        if (f_ == nullptr) fail(program_, "cannot create " + path);
    }
    ~OutFile() {
        if (std::fclose(f_) != 0) fail(program_, "cannot write " + path_);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    void put(const std::string& bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) fail(program_, "cannot write " + path_);
    }

private:
    const char* program_;
    std::string path_;
    FILE* f_;
};

inline void makeDir(const char* program, const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) fail(program, "cannot make " + path);
}

inline void writeFile(const char* program, const std::string& path, const std::string& bytes) {
    OutFile(program, path).put(bytes);
}

}  // namespace bench_data
