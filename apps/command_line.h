// What the programs of the package share on their command lines: CLI11 parses them, every
// program and command knows --help (-h) and --version, and all exit with the same codes.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <iostream>
#include <optional>
#include <string>

namespace apps {

enum TExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,        // the work could not be done: a file, a value, the data
    kExitBadArguments = 2,  // the command line itself: an unknown command or option, a missing argument
};

// The exit-code table, the last lines of every --help.
inline constexpr const char* kExitCodesHelp =
    "Exit status: 0 done, 1 the work failed, 2 bad arguments (an unknown\n"
    "command or option, a missing or extra argument).";

// Help texts fit 80 columns: option names in the first 24, descriptions of at most 56
// characters a line beside them.
inline constexpr std::size_t kHelpNameColumns = 24;

// Gives the program (or one of its commands) the shared conventions. `more` goes into the
// help text after the options, before the exit-code table.
inline void UseConventions(CLI::App& app, const std::string& more = {}) {
    app.get_formatter()->column_width(kHelpNameColumns);
    app.footer(more.empty() ? std::string(kExitCodesHelp) : more + "\n\n" + kExitCodesHelp);
    if (app.get_parent() == nullptr)
        app.set_version_flag("--version", app.get_name() + " (Spaltwerk) " SPALTWERK_VERSION,
                             "print the version and exit");
    app.get_help_ptr()->description("print this help and exit");
}

// A command of the program (such as "zrkfile check"), with the same conventions.
inline CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                            const std::string& more = {}) {
    CLI::App* command = app.add_subcommand(name, description);
    UseConventions(*command, more);
    return command;
}

// "zrkfile" or "zrkfile check": the program and the command that was being parsed.
inline std::string CommandPath(const CLI::App& app) {
    std::string path = app.get_name();
    for (const CLI::App* sub = &app; !sub->get_subcommands().empty();) {
        sub = sub->get_subcommands().front();
        path += " " + sub->get_name();
    }
    return path;
}

// What was wrong, in CLI11's words, except for a word where a command was expected: CLI11
// would only say that a command is required or that the word was not expected. The first
// word it did not take is named: an unknown option or an unknown command.
inline std::string Complaint(CLI::App& app, const CLI::ParseError& e) {
    const bool hasCommands = !app.get_subcommands([](CLI::App*) { return true; }).empty();
    if (hasCommands && app.get_subcommands().empty())
        for (const std::string& word : app.remaining())
            return (word.starts_with("-") ? "unknown option '" : "unknown command '") + word + "'";
    if (hasCommands && app.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&e) != nullptr)
        return "missing command";
    return e.what();
}

// Parses the command line. Nothing when the program should go on; otherwise the exit code,
// after the help or the version went to standard output, or the complaint (with the
// program's name) to standard error.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::Success& done) {  // --help or --version
        return app.exit(done) == 0 ? kExitDone : kExitBadArguments;
    } catch (const CLI::ParseError& e) {
        const std::string path = CommandPath(app);
        std::cerr << path << ": " << Complaint(app, e) << "\nTry '" << path << " --help'.\n";
        return kExitBadArguments;
    }
}

}  // namespace apps
