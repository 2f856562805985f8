// calhost: evaluates calls of the calendar functions through the reference host, loading
// the built modules as the runtime would. One output line per call; host notes go to
// standard error.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/datasets.h"
#include "host/loader.h"
#include "host/messages.h"
#include "modules/common/deliverables.h"
#include "tools/calhost_syntax.h"

#ifndef CAL_MODULE_DIR
#error "CAL_MODULE_DIR must name the folder of the built modules"
#endif
#ifndef CAL_BUILT_MODULES
#define CAL_BUILT_MODULES ""
#endif

namespace {

constexpr const char* kUsage =
    "usage: calhost [--option NAME=VALUE]... [--libname REF=DIR]... [--pretty] [--] CALL...\n"
    "       calhost [options] -            (calls from standard input, one per line)\n"
    "       calhost [options] --file FILE  (calls from a file, one per line)\n"
    "After --, every argument is a call (- still reads standard input).\n"
    "A call is NAME(arg, ...); an argument is a number, a missing value (. .A-.Z ._),\n"
    "a quoted text (\"MONTH\" or 'MONTH'), a date 2021-12-25 or a datetime 2021-12-25T10:00:00.\n"
    "Blank lines and lines beginning with # are skipped.\n";

struct Source {
    enum class Kind { Call, File, Stdin } kind;
    std::string text;
};

bool module_is_built(std::string_view deliverable) {
    std::string_view built = CAL_BUILT_MODULES;
    while (!built.empty()) {
        const std::size_t end = built.find(',');
        if (built.substr(0, end) == deliverable) return true;
        if (end == std::string_view::npos) break;
        built.remove_prefix(end + 1);
    }
    return false;
}

bool valid_libref(std::string_view ref) {
    if (ref.empty() || ref.size() > 8) return false;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        const char c = static_cast<char>(ref[i] >= 'a' && ref[i] <= 'z' ? ref[i] - 32 : ref[i]);
        const bool ok = (c >= 'A' && c <= 'Z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

std::string kind_name(refhost::EntryKind kind) {
    switch (kind) {
        case refhost::EntryKind::Error: return "error";
        case refhost::EntryKind::Status: return "status";
        case refhost::EntryKind::Message: return "message";
        case refhost::EntryKind::CallMessage: return "note";
        case refhost::EntryKind::Diagnostic: return "diagnostic";
        case refhost::EntryKind::Log: return "log";
        case refhost::EntryKind::OutOfMemory: return "out of memory";
        case refhost::EntryKind::Trap: return "trap";
        case refhost::EntryKind::Fault: return "fault";
        case refhost::EntryKind::HostNote: return "host note";
    }
    return "entry";
}

// Appends each piece in turn. (Joining a literal in front of a temporary string makes
// GCC's optimiser see a possible overlap that is not there.)
template <typename... Pieces>
void append(std::string& out, const Pieces&... pieces) {
    (out.append(pieces), ...);
}

// One journal entry as a line for standard error.
std::string describe(const refhost::JournalEntry& e) {
    std::string line = kind_name(e.kind);
    switch (e.kind) {
        case refhost::EntryKind::Error:
            append(line, " ", std::to_string(e.number), " severity ", std::to_string(e.catalogue));
            break;
        case refhost::EntryKind::Status: {
            // Failure statuses have the top bit set: shown in hexadecimal, with their meaning.
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(e.number));
            line += e.number < 0 ? std::string(" ") + hex : " " + std::to_string(e.number);
            if (const char* text = refhost::host_status_text(static_cast<int>(e.number))) line += " (" + std::string(text) + ")";
            break;
        }
        case refhost::EntryKind::OutOfMemory:
            append(line, " ", std::to_string(e.number));
            break;
        case refhost::EntryKind::HostNote:
            append(line, ": ", e.text);  // the inserts are in its words
            return line;
        case refhost::EntryKind::Message:
        case refhost::EntryKind::CallMessage: {
            append(line, " ", std::to_string(e.catalogue), "/", std::to_string(e.number));
            const refhost::CatalogueMessage* message =
                refhost::find_catalogue_message(static_cast<int>(e.catalogue), static_cast<int>(e.number));
            if (message != nullptr) return line + ": " + refhost::expand_message(*message, e.inserts);
            break;
        }
        default:
            break;
    }
    for (std::size_t i = 0; i < e.inserts.size(); ++i) line += (i == 0 ? ": " : ", ") + e.inserts[i];
    if (!e.text.empty()) append(line, ": ", e.text);
    // One line per entry: the line break a diagnostic or log text ends with is the line's.
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// The folder of the modules: CALHOST_MODULE_DIR when set; else, for an installed calhost,
// the lib/ folder beside its own bin/ when that holds the modules; else the build's.
std::string module_dir() {
    const char* dir = std::getenv("CALHOST_MODULE_DIR");
    if (dir != nullptr && *dir != '\0') return dir;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed = self.parent_path().parent_path() / "lib";
        if (std::filesystem::is_regular_file(installed / "calendar_events.so", error)) return installed.string();
    }
    return CAL_MODULE_DIR;
}

refhost::HostSettings calhost_settings() {
    refhost::HostSettings settings;
    settings.echo_journal = false;  // calhost prints each journal entry itself, once
    return settings;
}

// What stands at a path: not_found when nothing does, none when it cannot be told.
std::filesystem::file_type file_type_of(const std::string& path) {
    std::error_code error;
    return std::filesystem::status(path, error).type();
}

// Why the folder of the modules cannot serve, or empty when it can.
std::string unusable_module_dir(const std::string& dir) {
    const std::filesystem::file_type type = file_type_of(dir);
    if (type == std::filesystem::file_type::not_found) return dir + " does not exist";
    if (type != std::filesystem::file_type::directory) return dir + " is not a folder";
    return {};
}

class Evaluator {
public:
    Evaluator(bool pretty, std::string module_dir)
        : runtime_(calhost_settings()), pretty_(pretty), module_dir_(std::move(module_dir)) {}

    refhost::Runtime& runtime() { return runtime_; }
    bool had_usage_error() const { return usage_errors_ > 0; }
    // False once a line could not be written to standard output.
    bool output_ok() const { return output_error_ == 0; }
    int output_error() const { return output_error_; }
    // Why a module that a call needs could not be loaded (empty while every one could): the
    // evaluation stops there.
    const std::string& environment_error() const { return environment_error_; }
    // Whether the next line is to be evaluated.
    bool going_on() const { return output_ok() && environment_error_.empty(); }
    // Flushes standard output; a failed write (a full disk ...) stops the evaluation.
    void check_output() {
        errno = 0;
        std::cout.flush();
        if (!std::cout && output_error_ == 0) output_error_ = errno != 0 ? errno : EIO;
    }

    void evaluate(std::string_view line) {
        evaluate_call(line);
        report_journal();
    }

private:
    void evaluate_call(std::string_view line) {
        std::string reason;
        std::optional<calhost::ParsedCall> call = calhost::parse_call(line, &reason);
        if (!call) return usage(line, reason);
        const deliverables::FunctionEntry* entry = deliverables::find_function(call->name);
        if (entry == nullptr) return usage(line, "unknown function " + calhost::excerpt(call->name));
        const std::string path = module_dir_ + "/" + entry->deliverable + ".so";
        if (!module_is_built(entry->deliverable) || module_absent(path))
            return usage(line, std::string(entry->function) + " is not yet built (module " +
                                   entry->deliverable + ")");
        const refhost::FunctionEntry* function = load(*entry, path);
        if (function == nullptr) return;

        const FunctionDescriptor& d = function->descriptor;
        const int given = static_cast<int>(call->arguments.size());
        if (given < d.min_args || given > d.max_args) {
            const std::string range = d.min_args == d.max_args
                                          ? std::to_string(d.min_args)
                                          : std::to_string(d.min_args) + " to " + std::to_string(d.max_args);
            return usage(line, std::string(entry->function) + " takes " + range + " argument" +
                                   (d.max_args == 1 ? "" : "s") + ", " + std::to_string(given) + " given");
        }
        std::vector<refhost::Argument> arguments;
        for (int i = 0; i < given; ++i) {
            const calhost::Literal& literal = call->arguments[i];
            const std::uint32_t type = argument_type(d.arg_types, i);
            const bool text = literal.kind == calhost::Literal::Kind::Text;
            if (type == ARG_NUMERIC && text)
                return usage(line, "argument " + std::to_string(i + 1) + " of " + entry->function +
                                       " must be a number");
            if (type == ARG_CHARACTER && !text)
                return usage(line, "argument " + std::to_string(i + 1) + " of " + entry->function +
                                       " must be a text");
            arguments.push_back(text ? refhost::Argument::character(literal.text)
                                     : refhost::Argument::numeric(literal.number));
        }

        const refhost::CallOutcome outcome = runtime_.call(*function, arguments);
        if (!outcome.error.empty()) return usage(line, outcome.error);

        std::string result;
        if (outcome.status != CALL_OK) {
            result = "ERROR " + calhost::status_text(outcome.status) + " " +
                     calhost::status_name(outcome.status) + " flagged=";
            bool first = true;
            for (std::size_t i = 0; i < outcome.flags.size(); ++i) {
                if ((outcome.flags[i] & FLAG_REJECTED) == 0) continue;
                append(result, first ? "" : ",", std::to_string(i + 1));
                first = false;
            }
        } else if (outcome.character) {
            result = outcome.length > 0 ? calhost::escape_controls(outcome.text) : std::string();
            if (pretty_) result = "\"" + result + "\"";
        } else {
            result = calhost::format_number(outcome.number);
            if (pretty_) {
                std::string readable;
                if (entry->meaning == deliverables::ResultMeaning::Date)
                    readable = calhost::readable_date(outcome.number);
                else if (entry->meaning == deliverables::ResultMeaning::Datetime)
                    readable = calhost::readable_datetime(outcome.number);
                if (!readable.empty()) result += " (" + readable + ")";
            }
        }
        print(*call, result);
    }

    // Whether the folder of the modules lacks the module file (a module not built there).
    static bool module_absent(const std::string& path) {
        return file_type_of(path) == std::filesystem::file_type::not_found;
    }

    // The function from its module at `path`, loaded on first use. A module that is there
    // but cannot be loaded, or does not register the function, is an error of the
    // environment, as a bad command line is: the reason is kept and nothing more is
    // evaluated.
    const refhost::FunctionEntry* load(const deliverables::FunctionEntry& entry, const std::string& path) {
        if (const refhost::FunctionEntry* found = runtime_.find(entry.function)) return found;
        std::string error;
        if (runtime_.load(path, &error) == nullptr) {
            environment_error_ = "cannot load " + error;
            return nullptr;
        }
        const refhost::FunctionEntry* found = runtime_.find(entry.function);
        if (found == nullptr) environment_error_ = path + " does not register " + entry.function;
        return found;
    }

    // Prints what the host journaled since the last call (the loading of a module
    // included) and empties the journal. Identical lines are printed once, where the first
    // of them stood, with their count ("(6 times)"); control bytes are escaped as on
    // standard output, so that no text from a call reaches the terminal raw.
    void report_journal() {
        std::vector<refhost::JournalEntry>& journal = runtime_.host().journal();
        std::vector<std::string> lines;
        std::unordered_map<std::string, std::size_t> times;  // line -> how often it came
        for (const refhost::JournalEntry& entry : journal) {
            std::string line = calhost::escape_controls(describe(entry));
            if (++times[line] == 1) lines.push_back(std::move(line));
        }
        journal.clear();
        for (const std::string& line : lines) {
            std::cerr << line;
            if (const std::size_t n = times[line]; n > 1) std::cerr << " (" << n << " times)";
            std::cerr << '\n';
        }
    }

    void print(const calhost::ParsedCall& call, const std::string& result) {
        if (pretty_)
            std::cout << calhost::echo_call(call) << " = " << result << '\n';
        else
            std::cout << result << '\n';
        check_output();
    }

    void usage(std::string_view line, const std::string& reason) {
        ++usage_errors_;
        if (pretty_) std::cout << calhost::excerpt(line) << " = ";
        std::cout << "ERROR usage " << reason << '\n';
        check_output();
    }

    refhost::Runtime runtime_;
    bool pretty_;
    std::string module_dir_;
    int usage_errors_ = 0;
    int output_error_ = 0;
    std::string environment_error_;
};

bool skip_line(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == '#';
}

// The mark some editors put before UTF-8 text; skipped at the start of a stream of calls
// as at the start of a data set.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void evaluate_stream(std::istream& in, Evaluator& evaluator) {
    std::string line;
    for (bool first = true; evaluator.going_on() && std::getline(in, line); first = false) {
        if (first && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (skip_line(line)) continue;
        evaluator.evaluate(line);
    }
}

// Why a file of calls cannot be read, or empty when it can.
std::string unreadable_file(const std::string& path) {
    const std::filesystem::file_type type = file_type_of(path);
    if (type == std::filesystem::file_type::not_found) return path + " does not exist";
    if (type == std::filesystem::file_type::directory) return path + " is a folder";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return "cannot read " + path + ": " + std::strerror(errno);
    std::fclose(file);
    return {};
}

int bad_option(const std::string& message) {
    std::cerr << "calhost: " << message << '\n' << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that went away (calhost ... | head) makes writes fail with EPIPE, which
    // ends the evaluation with status 3 as any other failed write does.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<Source> sources;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::pair<std::string, std::string>> libraries;
    bool pretty = false;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options_ended) {
            sources.push_back({arg == "-" ? Source::Kind::Stdin : Source::Kind::Call, arg == "-" ? "" : arg});
            continue;
        }
        std::string value;
        bool has_value = false;
        const auto take = [&](const char* name) {
            const std::string flag = name;
            if (arg == flag) {
                if (i + 1 >= argc) return false;
                value = argv[++i];
                has_value = true;
                return true;
            }
            if (arg.rfind(flag + "=", 0) == 0) {
                value = arg.substr(flag.size() + 1);
                has_value = true;
                return true;
            }
            return false;
        };
        if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--pretty") {
            pretty = true;
        } else if (arg == "-") {
            sources.push_back({Source::Kind::Stdin, {}});
        } else if (take("--option") || take("--libname")) {
            const bool is_option = arg.rfind("--option", 0) == 0;
            const std::size_t eq = value.find('=');
            if (!has_value || eq == std::string::npos || eq == 0)
                return bad_option(std::string(is_option ? "--option" : "--libname") +
                                  " needs NAME=VALUE, got '" + calhost::excerpt(value) + "'");
            std::string name = value.substr(0, eq);
            for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            (is_option ? options : libraries).emplace_back(name, value.substr(eq + 1));
        } else if (take("--file")) {
            sources.push_back({Source::Kind::File, value});
        } else if (arg.rfind("--option", 0) == 0 || arg.rfind("--libname", 0) == 0 ||
                   arg.rfind("--file", 0) == 0) {
            return bad_option(calhost::excerpt(arg) + " needs a value");
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            return bad_option("unknown option " + calhost::excerpt(arg));
        } else {
            sources.push_back({Source::Kind::Call, arg});
        }
    }
    if (sources.empty()) return bad_option("no call given");
    for (const Source& source : sources) {
        if (source.kind != Source::Kind::File) continue;
        if (const std::string why = unreadable_file(source.text); !why.empty())
            return bad_option("--file " + calhost::excerpt(why));
    }
    for (const auto& [ref, dir] : libraries) {
        if (!valid_libref(ref)) return bad_option("bad libref " + calhost::excerpt(ref));
        if (ref == "WORK")
            return bad_option("--libname WORK: WORK is the host's in-memory library and cannot be mapped to a folder");
        std::error_code error;
        if (!std::filesystem::is_directory(dir, error))
            return bad_option("--libname " + ref + ": " + calhost::excerpt(dir) + " is not a folder");
    }

    const std::string modules = module_dir();
    Evaluator evaluator(pretty, modules);
    refhost::Host& host = evaluator.runtime().host();
    for (const auto& [name, value] : options) {
        if (name == "YEARCUTOFF") {
            char* end = nullptr;
            const long cutoff = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || cutoff < 1582 || cutoff > 19900)
                return bad_option("YEARCUTOFF needs a year from 1582 to 19900, got '" + calhost::excerpt(value) + "'");
            host.year_cutoff() = static_cast<int>(cutoff);
        } else {
            host.options()[name] = value;
        }
    }
    for (const auto& [ref, dir] : libraries) host.libraries()[ref] = dir;
    // A folder of modules that is not there is an error of the environment: nothing is
    // evaluated.
    if (const std::string why = unusable_module_dir(modules); !why.empty()) {
        std::cerr << "calhost: the folder of the modules " << calhost::escape_controls(why) << '\n';
        return 2;
    }

    for (const Source& source : sources) {
        if (!evaluator.going_on()) break;
        switch (source.kind) {
            case Source::Kind::Call:
                evaluator.evaluate(source.text);
                break;
            case Source::Kind::File: {
                std::ifstream in(source.text);
                evaluate_stream(in, evaluator);
                if (in.bad()) {
                    std::cerr << "calhost: --file " << calhost::excerpt(source.text) << ": reading failed\n";
                    return 2;
                }
                break;
            }
            case Source::Kind::Stdin:
                evaluate_stream(std::cin, evaluator);
                break;
        }
    }
    evaluator.check_output();
    if (!evaluator.environment_error().empty()) {
        std::cerr << "calhost: " << calhost::escape_controls(evaluator.environment_error()) << '\n';
        return 2;
    }
    if (!evaluator.output_ok()) {
        std::cerr << "calhost: cannot write the results to standard output: "
                  << std::strerror(evaluator.output_error()) << '\n';
        return 3;
    }
    return evaluator.had_usage_error() ? 1 : 0;
}
