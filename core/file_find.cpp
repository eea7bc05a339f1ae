#include "core/file_find.h"

#include "core/reg_store.h"
#include "platform/plat_files.h"

#include <cstdio>
#include <cstring>
#include <string>

char gDataPath[kDataPathSize];

namespace {

bool sTooLong;
// Why the program's folder could not be searched, null when it was.
const char* sNoProgramDir;

struct FindRequest {
    const char* folder;
    const char* name;
};

// Tries root + folder + name. A root other than the empty one (the current
// folder) gets a separator when it has none.
bool file_try(const char* root, const FindRequest* req)
{
    std::string candidate = root;
    const size_t len = candidate.size();
    if (len > 0 && candidate.back() != '/')
        candidate += '/';
    if (req->folder)
        candidate.append(req->folder).append("/");
    candidate += req->name;
    if (candidate.size() >= kDataPathSize) {
        sTooLong = true;
        return false;
    }
    // The data's names were written for a system whose separator is '\'
    // ("In\In.wav"); the root is this system's own path and stays as it is.
    for (size_t i = len; i < candidate.size(); ++i)
        if (candidate[i] == '\\')
            candidate[i] = '/';
    return plat_find_readable(candidate.c_str(), gDataPath, sizeof gDataPath);
}

bool file_try_setting(const char* setting, const FindRequest* req)
{
    const char* value = reg_get_string(setting, nullptr);
    if (!value)
        return false;
    char root[kRegMaxData];
    std::snprintf(root, sizeof root, "%s", value);
    return file_try(root, req);
}

}  // namespace

void file_describe_search(const char* folder, char* out, u32 cap)
{
    // Each root as file_try joins it: a separator unless it has one.
    auto place = [folder](const char* root) {
        std::string s = root;
        if (folder && !s.empty() && s.back() != '/')
            s += '/';
        return s + (folder ? folder : "");
    };
    char program_dir[kDataPathSize];
    const char* why = nullptr;
    std::string text =
        plat_program_dir(program_dir, sizeof program_dir, &why) ? place(program_dir) : "(no program folder)";
    for (const char* setting : {"HDPath", "CDPath"}) {
        const char* value = reg_get_string(setting, nullptr);
        text.append(", ").append(setting).append(value ? " " : " not set");
        if (value)
            text += place(value);
    }
    struct Visit {
        std::string* text;
        decltype(place)* join;
    } visit = {&text, &place};
    plat_for_each_optical_root(
        [](const char* root, void* ctx) {
            Visit* v = static_cast<Visit*>(ctx);
            v->text->append(", disc ").append((*v->join)(root));
            return false;
        },
        &visit);
    if (cap > 0)
        std::snprintf(out, cap, "%s", text.c_str());
}

const char* file_find_path(const char* folder, const char* name)
{
    FindRequest req = {folder, name};
    char program_dir[kDataPathSize];
    // Set by each candidate that does not fit.
    sTooLong = false;
    sNoProgramDir = nullptr;
    bool found = (plat_program_dir(program_dir, sizeof program_dir, &sNoProgramDir) && file_try(program_dir, &req)) ||
                 file_try_setting("HDPath", &req) || file_try_setting("CDPath", &req);
    struct Visit {
        FindRequest* req;
        bool* found;
    } visit = {&req, &found};
    if (!found)
        plat_for_each_optical_root(
            [](const char* root, void* ctx) {
                Visit* v = static_cast<Visit*>(ctx);
                *v->found = file_try(root, v->req);
                return *v->found;
            },
            &visit);
    // A file found is there, whatever candidate before it was too long.
    if (found) {
        sTooLong = false;
        sNoProgramDir = nullptr;
    }
    return found ? gDataPath : nullptr;
}

bool file_find_too_long()
{
    return sTooLong;
}

const char* file_find_no_program_dir()
{
    return sNoProgramDir;
}
