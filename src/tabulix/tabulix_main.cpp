#include "tabulix/tabulix_main.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "platform/code_page.h"
#include "tabulix/ansi_text.h"
#include "tabulix/argument_checks.h"
#include "tabulix/base64_args.h"
#include "tabulix/patient_args.h"
#include "tabulix/patient_table.h"

namespace {

struct Command {
  const char* word;
  const char* name;   // in messages and the argument echo
  int arguments;      // after the word; -1 for any count
  const char* usage;  // the usage line
};

const Command kCommands[] = {
    {"-a_with_id", "ADD", 15,
     "-a_with_id extnum lastname firstname kanji_lastname kanji_firstname date "
     "social_security_number road postal_code town phone1 phone2 infos photo rivo_patient_id"},
    {"-a", "ADD", 14,
     "-a lastname firstname kanji_lastname kanji_firstname date social_security_number road "
     "postal_code town phone1 phone2 infos photo rivo_patient_id"},
    {"-d", "DELETE", 1, "-d extnum"},
    {"-u", "UPDATE", 15,
     "-u extnum lastname firstname kanji_lastname kanji_firstname date social_security_number "
     "road postal_code town phone1 phone2 infos photo rivo_patient_id"},
    {"-s", "SELECT", 1, "-s lastname"},
    {"-g", "GET", 1, "-g extnum"},
    {"-i", "", -1, ""},
    {"-h", "", -1, ""},
};

void PrintLine(const std::string& ansi_text) {
  std::cout << base::AnsiToUtf8(ansi_text) << "\n" << std::flush;
}

void PrintUsage() {
  const std::string indent = "   ";
  PrintLine("Usage is:");
  PrintLine(indent + "ADD patient: " + kCommands[1].usage);
  PrintLine(indent + "ADD patient: " + kCommands[0].usage);
  PrintLine(indent + "DELETE patient: " + kCommands[2].usage);
  PrintLine(indent + "UPDATE patient: " + kCommands[3].usage);
  PrintLine(indent + "SELECT patient: " + kCommands[4].usage);
  PrintLine(indent + "GET patient: " + kCommands[5].usage);
  PrintLine(indent + "Enable base64 mode : -b64");
  PrintLine(indent + "Enable verbose mode: -v [OPTION]");
  PrintLine(indent + "Display data base informations: -i");
  PrintLine(indent + "Display help: -h");
}

const Command* FindCommand(const std::string& word) {
  for (const Command& command : kCommands) {
    if (word == command.word) return &command;
  }
  return nullptr;
}

// The arguments as the table holds text: plain ones arrive as UTF-8 and go
// to the ANSI code page; base64 ones carry the caller's bytes as they are.
// `lost` receives the position of the first plain argument that the code
// page cannot hold, 0 when there is none.
std::vector<std::string> ReadArguments(int argc, char** argv, int first_decoded, int* lost) {
  std::vector<std::string> args = {argv[0]};
  *lost = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg;
    if (first_decoded > 0 && i >= first_decoded) {
      arg = tabulix::Base64DecodeArgs(argv[i]);
    } else if (!tabulix::Utf8ToAnsiExactly(argv[i], &arg) && *lost == 0) {
      *lost = i;
    }
    args.push_back(arg);
  }
  return args;
}

// A refusal of the arguments, before the table is opened: the command's
// own failure output, the reason on standard error, exit code 1.
int Refuse(const Command& command, const std::string& reason) {
  const std::string word = command.word;
  if (word == "-a" || word == "-a_with_id") PrintLine("1");
  if (word == "-u" || word == "-d") std::cout << "1" << std::flush;
  std::cerr << "tabulix: " << reason << std::endl;
  return 1;
}


// Why the arguments of `command` are refused; empty when they are not.
std::string CheckArguments(const Command& command, const std::vector<std::string>& args,
                           size_t first) {
  for (size_t i = first; i < args.size(); ++i) {
    if (args[i].find(tabulix::kRecordSeparator) != std::string::npos) {
      return "argument " + std::to_string(i) + " holds the byte 0x1E, which separates values";
    }
  }
  const std::string word = command.word;
  const bool numbered = word == "-a_with_id" || word == "-u" || word == "-d";
  // A number given to an add is stored whole or not at all.
  const bool too_long = word == "-a_with_id" && args[first].size() > 8;
  if (numbered && (too_long || !tabulix::IsUsablePatientNumber(args[first]))) {
    return "the patient number \"" + args[first] +
           "\" is not one to eight letters and digits naming no device";
  }
  if (word == "-a" || word == "-a_with_id" || word == "-u") {
    const std::string& date = args[first + (word == "-a" ? 4 : 5)];
    if (!tabulix::IsValidDateArgument(date)) {
      return "the date \"" + date + "\" is not a real date written CCYYMMDD";
    }
  }
  return std::string();
}

int RunCommand(PatientTable& table, const Command& command, const std::vector<std::string>& args,
               size_t first) {
  const std::string word = command.word;
  if (word == "-i") return table.PrintInfo();
  if (word == "-a") return table.AddPatient(PatientArgs({args.begin() + first, args.end()}));
  if (word == "-a_with_id") {
    return table.AddPatientWithNumber(PatientArgs({args.begin() + first + 1, args.end()}),
                                      args[first]);
  }
  if (word == "-u") {
    return table.UpdateByNumber(args[first], PatientArgs({args.begin() + first + 1, args.end()}));
  }
  if (word == "-d") return table.DeleteByNumber(args[first]);
  if (word == "-s") return table.SelectByName(args[first]);
  return table.GetByNumber(args[first]);
}

}  // namespace

int RunTabulix(int argc, char** argv) {
  const char* table_path = std::getenv("HV_TABULIX");
  if (table_path == nullptr) {
    PrintLine("Tabulix dbf file not found. Verify the environment variable HV_TABULIX");
    return 1;
  }
  if (argc < 2) {
    PrintLine("Unknown option. Use -h option for software usage.");
    return 1;
  }
  int position = 1;
  bool verbose = false;
  if (std::string(argv[position]) == "-v") {
    verbose = true;
    PrintLine("Verbose mode enable.");
    if (++position >= argc) {
      PrintLine("No command specified");
      return 0;
    }
  }
  int first_decoded = 0;
  if (std::string(argv[position]) == "-b64") {
    if (++position >= argc) {
      PrintLine("Unknown command. Use -h option for software usage.");
      return 1;
    }
    first_decoded = position;
  }
  const Command* command = FindCommand(argv[position]);
  if (command == nullptr) {
    PrintLine("Unknown command. Use -h option for software usage.");
    return 1;
  }
  if (std::string(command->word) == "-h") {
    PrintUsage();
    return 0;
  }
  int lost = 0;
  const std::vector<std::string> args = ReadArguments(argc, argv, first_decoded, &lost);
  const size_t first = static_cast<size_t>(position) + 1;
  if (command->arguments >= 0 && args.size() != first + command->arguments) {
    PrintLine(std::string(command->name) + " command args error. Usage is");
    PrintLine(std::string("   ") + command->usage);
    PrintLine("   (-h option for full usage)");
    return 1;
  }
  if (verbose && command->arguments >= 0) {
    PrintLine(std::string(command->name) + " command with " + std::to_string(argc) +
              " arguments:");
    for (int i = 1; i < argc; ++i) PrintLine("ARGV[" + std::to_string(i) + "] = " + args[i]);
  }
  if (command->arguments >= 0 && lost != 0) {
    return Refuse(*command, "argument " + std::to_string(lost) + " (\"" + argv[lost] +
                                "\") is not UTF-8 text that code page " +
                                std::to_string(platform::AnsiCodePage()) + " can hold");
  }
  if (command->arguments >= 0) {
    const std::string reason = CheckArguments(*command, args, first);
    if (!reason.empty()) return Refuse(*command, reason);
  }
  const std::string word = command->word;
  const bool read_only = word == "-g" || word == "-s" || word == "-i";
  PatientTable table(table_path, verbose, read_only);
  const int opened = table.OpenForCommand();
  if (opened != 0) return opened;
  return RunCommand(table, *command, args, first);
}
