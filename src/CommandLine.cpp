/*
 * Parses the installer's command line by sorting each word against a small table of long options
 * and walking the words left to right. classify() decides whether a word is a plain word, the "--"
 * end marker, a known option or an unknown option. A long name may be shortened to any unique
 * start, and "-h" stands for help. parse() takes an option's value from "=text" or from the next
 * plain word, applies it, and stops at the first help or usage error. The other functions build
 * the usage, help and error texts and turn an --install_dir value into the client folder.
 */
#include "CommandLine.h"

#include "platform/Utf8.h"
#include "platform/WinPath.h"

#include <cctype>

namespace
{

enum class OptionId { Help, Quiet, Mode, InstallDir };

// takes_value decides how parse() treats the option. Without a value, an "=text" is refused; with
// one, the value comes from the inline text or from the next plain word.
struct OptionDef {
    OptionId id;
    const char* long_name; ///< without the two dashes
    bool takes_value;
};

// The order of definition is also the order of the help.
const OptionDef k_options[] = {
    { OptionId::Help, "help", false },
    { OptionId::Quiet, "quiet", false },
    { OptionId::Mode, "mode", true },
    { OptionId::InstallDir, "install_dir", true },
};

// The only values --mode accepts, compared exactly. The invalid-choice message lists them in this
// order.
const char* const k_mode_choices[] = { "update", "install" };

// UnknownOption words are skipped like Plain ones, but they cannot serve as an option's value, so
// "--mode --x" fails with "expected one value".
enum class WordKind { Plain, EndOfOptions, Option, UnknownOption };

struct Word {
    WordKind kind = WordKind::Plain;
    // Set only when kind is Option.
    const OptionDef* option = nullptr;
    std::optional<std::string> inline_value; ///< the text after "=" when there is one
};

bool is_digit(char c)
{
    // The cast keeps bytes above 127 from reaching std::isdigit as negative values, which it does
    // not accept.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// "-5", "-0.5" and "-.5" are values, not option words; "-5." and "-1e3" are not numbers here.
bool looks_like_negative_number(const std::string& w)
{
    if (w.size() < 2 || w[0] != '-') {
        return false;
    }
    std::size_t i = 1;
    while (i < w.size() && is_digit(w[i])) {
        ++i;
    }
    // Only digits after the dash, as in "-12".
    if (i == w.size()) {
        return true;
    }
    // "-5." stops here because its dot is last, "-1e3" because 'e' is no dot, and "-." because
    // nothing follows the dot.
    if (w[i] != '.' || i + 1 == w.size()) {
        return false;
    }
    for (++i; i < w.size(); ++i) {
        if (!is_digit(w[i])) {
            return false;
        }
    }
    return true;
}

const OptionDef* match_long(const std::string& name)
{
    if (name.empty()) {
        return nullptr;
    }
    // An exact name wins at once. Otherwise the name must start exactly one long name: "--ins"
    // gives install_dir and "--m" gives mode. An empty name matches nothing rather than every
    // option.
    const OptionDef* found = nullptr;
    for (const auto& def : k_options) {
        const std::string full = def.long_name;
        if (full == name) {
            return &def;
        }
        if (full.compare(0, name.size(), name) == 0) {
            if (found) {
                return nullptr; // ambiguous: cannot happen with today's names, but never guess
            }
            found = &def;
        }
    }
    return found;
}

Word classify(const std::string& w)
{
    Word word;
    if (w.size() < 2 || w[0] != '-') {
        return word; // includes the empty word and a lone "-"
    }
    if (w == "--") {
        word.kind = WordKind::EndOfOptions;
        return word;
    }
    // Only the first '=' splits the word, so "--install_dir=a=b" keeps "a=b" as the value.
    std::string name_part = w;
    const auto eq = w.find('=');
    if (eq != std::string::npos) {
        name_part = w.substr(0, eq);
        word.inline_value = w.substr(eq + 1);
    }
    const OptionDef* def = nullptr;
    // Needing more than two characters leaves "--=x" unmatched. A single-dash word other than "-h"
    // is never an option, so "-quiet" is unknown.
    if (name_part.size() > 2 && name_part[1] == '-') {
        def = match_long(name_part.substr(2));
    } else if (name_part == "-h") {
        // Help must stay first in k_options for this index to name it.
        def = &k_options[0];
    }
    if (def) {
        word.kind = WordKind::Option;
        word.option = def;
        return word;
    }
    // An unmatched word's inline text is dropped, and nothing reads it afterwards.
    word.inline_value.reset();
    // A negative number or a word holding a space counts as plain, so "--install_dir -5" or
    // "--install_dir '-my dir'" is accepted as a value.
    if (looks_like_negative_number(w) || w.find(' ') != std::string::npos) {
        return word;
    }
    word.kind = WordKind::UnknownOption;
    return word;
}

std::string display_name(const OptionDef& def)
{
    // Always the full long name, even when the word was shortened or was "-h", so "--ins" with no
    // value reports "argument --install_dir".
    return std::string("--") + def.long_name;
}

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

} // namespace

std::string CommandLine::program_name(const std::string& program_path)
{
    return winpath::base_name(program_path);
}

// The usage and help texts are literal rather than built from k_options or k_mode_choices, so a
// change to either table must be repeated here.
std::string CommandLine::usage_line(const std::string& program_name)
{
    return "usage: " + program_name + " [-h] [--quiet] [--mode {update,install}] [--install_dir INSTALL_DIR]\n";
}

std::string CommandLine::help_text(const std::string& program_name)
{
    return usage_line(program_name)
        + "\n"
          "options:\n"
          "  -h, --help            show this help message and exit\n"
          "  --quiet               Quiet mode with no user interaction\n"
          "  --mode {update,install}\n"
          "  --install_dir INSTALL_DIR\n";
}

CommandLine::Result CommandLine::parse(const std::vector<std::string>& argv)
{
    // An empty argv gives an empty program name. The loop below starts at index 1 so that the
    // program path is never read as an option.
    const std::string prog = program_name(argv.empty() ? std::string() : argv.front());
    Result result;

    // Builds a fresh Result, so options read before the error are not returned. The text is the
    // usage line, then "PROG: error: argument --mode: ...".
    auto usage_error = [&](const OptionDef& def, const std::string& message) {
        Result r;
        r.outcome = Outcome::UsageError;
        r.exit_code = usage_error_exit_code;
        r.output = usage_line(prog) + prog + ": error: argument " + display_name(def) + ": " + message + "\n";
        return r;
    };

    for (std::size_t i = 1; i < argv.size(); ++i) {
        const Word word = classify(argv[i]);
        // Every word after "--" is ignored, including words that look like options.
        if (word.kind == WordKind::EndOfOptions) {
            break;
        }
        if (word.kind != WordKind::Option) {
            continue;
        }
        const OptionDef& def = *word.option;
        std::string value;
        if (!def.takes_value) {
            if (word.inline_value) {
                return usage_error(def, "takes no value, but was given " + quoted(*word.inline_value));
            }
        } else if (word.inline_value) {
            value = *word.inline_value;
        } else if (i + 1 < argv.size() && classify(argv[i + 1]).kind == WordKind::Plain) {
            value = argv[++i];
        } else {
            return usage_error(def, "expected one value");
        }

        // Help returns at once, so any error later on the line is never reported, but an error
        // earlier on the line wins over help.
        switch (def.id) {
        case OptionId::Help:
            result.outcome = Outcome::Help;
            result.exit_code = help_exit_code;
            result.output = help_text(prog);
            return result;
        case OptionId::Quiet:
            result.args.quiet = true;
            break;
        case OptionId::Mode: {
            // For example, "--mode=foo" yields "invalid choice: 'foo' (choose from 'update',
            // 'install')". "Update" is refused, since the comparison is exact.
            bool allowed = false;
            std::string choices;
            for (const char* choice : k_mode_choices) {
                allowed = allowed || value == choice;
                choices += (choices.empty() ? "" : ", ") + quoted(choice);
            }
            if (!allowed) {
                return usage_error(def, "invalid choice: " + quoted(value) + " (choose from " + choices + ")");
            }
            // A repeated option overwrites the earlier value, so the last one counts.
            result.args.mode = value;
            break;
        }
        case OptionId::InstallDir:
            // Stored as given, even when empty; the caller checks it through target_folder().
            result.args.install_dir = value;
            break;
        }
    }
    return result;
}

std::optional<std::string> CommandLine::target_folder(const std::string& install_dir)
{
    // Windows names are Unicode: bytes that are no UTF-8 name no Windows folder, and any stand-in
    // for them would install somewhere the user did not ask for.
    if (!platform::is_utf8(install_dir) || !winpath::is_absolute(install_dir)) {
        return std::nullopt;
    }
    return winpath::to_backslashes(winpath::join(install_dir, "VtClient"));
}

std::string CommandLine::invalid_path_message(const std::string& install_dir)
{
    return install_dir + " is a invalid path. exit.";
}
