// Writes the manual pages and the bash completion from the tables the programs themselves
// use, so what `man vkmag` says and what `vkmag` accepts cannot drift apart.
//
//   vkmag-manual vkmag|vkmag-tool OUT.1
//   vkmag-manual completion vkmag|vkmag-tool OUT
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "cli/commands.h"
#include "desktop/manual_text.h"

namespace {

// Text as roff takes it: backslashes doubled, hyphens of options unbreakable, and a line
// that would start with a control character kept as text.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      // A roff escape that prints one backslash.
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // The zero-width \& stops roff from reading the line as a request: ".nf" becomes "\&.nf". Only
  // the start of the whole text is guarded, so longer texts have to come here one line at a time.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Takes plain text and escapes it itself; text already passed through Roff would show its escapes.
std::string Bold(const std::string& text) {
  return "\\fB" + Roff(text) + "\\fR";
}
std::string Italic(const std::string& text) {
  return "\\fI" + Roff(text) + "\\fR";
}

std::string Header(const char* name, const char* summary) {
  std::ostringstream out;
  // The empty third argument is the page's date, left blank.
  out << ".TH " << Roff(name) << " 1 \"\" \"vkmag " << VKMAG_VERSION << "\" \"User Commands\"\n"
      << ".SH NAME\n"
      << Roff(name) << " \\- " << Roff(summary) << "\n";
  return out.str();
}

// Paragraphs of plain text, blank lines between them.
void Paragraphs(std::ostringstream& out, const char* text) {
  std::istringstream lines(text);
  std::string line;
  // True at first so that the opening paragraph gets its .PP too. The request is written only when
  // a text line follows, so several blank lines in a row still make one break.
  bool start = true;
  while (std::getline(lines, line)) {
    if (line.empty()) {
      start = true;
      continue;
    }
    if (start) out << ".PP\n";
    start = false;
    out << Roff(line) << "\n";
  }
}

void Sections(std::ostringstream& out, std::span<const ManualSection> sections) {
  for (const ManualSection& section : sections) {
    out << ".SH " << Roff(section.title) << "\n";
    Paragraphs(out, section.text);
  }
}

// The note wins over the value when a row has both; an empty result makes ReaderPage leave out the
// "Default:" line.
std::string OptionDefault(const OptionRow& option) {
  if (option.defaultNote) return option.defaultNote;
  if (option.defaultValue) return option.defaultValue;
  return "";
}

std::string ReaderPage() {
  std::ostringstream out;
  out << Header("vkmag", "read illustrated VK magazines with their music");
  out << ".SH SYNOPSIS\n" << Bold("vkmag") << " [" << Italic("OPTION") << "]...";
  for (const WordRow& word : DosSwitches()) out << " [" << Bold(word.name) << "]";
  out << " [" << Italic(MagazineArgument().name) << "]\n";
  Sections(out, ReaderDescription());

  out << ".SH ARGUMENTS\n";
  out << ".TP\n"
      << Italic(MagazineArgument().name) << "\n"
      << Roff(MagazineArgument().help) << "\n";
  for (const WordRow& word : DosSwitches())
    out << ".TP\n" << Bold(word.name) << "\n" << Roff(word.help) << "\n";

  out << ".SH OPTIONS\n";
  for (const OptionRow& option : Options()) {
    // .TP takes the next line as the tag and what follows as the indented body, so name and value
    // must stay on one line.
    out << ".TP\n" << Bold(std::string("--") + option.name);
    if (option.kind != OptionKind::Flag) out << " " << Italic(ValueSyntax(option));
    // The full stop is added here, so an option's help in the table goes without one; the help of
    // words and choices is printed as it stands.
    out << "\n" << Roff(option.help) << ".\n";
    if (option.kind == OptionKind::Number)
      out << "From " << option.min << " to " << option.max << ".\n";
    std::string fallback = OptionDefault(option);
    if (!fallback.empty()) out << "Default: " << Roff(fallback) << ".\n";
    if (option.remembered) out << "Kept in the settings file.\n";
    if (!option.choices.empty()) {
      // .RS and .RE indent the choices, so that their own .TP entries sit beneath the option
      // rather than beside it.
      out << ".RS\n";
      for (const NamedChoice& choice : option.choices)
        out << ".TP\n" << Bold(choice.name) << "\n" << Roff(choice.help) << "\n";
      out << ".RE\n";
    }
  }
  Sections(out, ReaderSections());
  return out.str();
}

// The lines of a multi-line text.
std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ToolPage() {
  std::ostringstream out;
  out << Header("vkmag-tool", "make, check and export VK magazines");
  out << ".SH SYNOPSIS\n"
      << Bold("vkmag-tool") << " " << Italic("COMMAND") << " [" << Italic("ARGS") << "]...\n.br\n"
      << Bold("vkmag-tool") << " " << Italic("COMMAND") << " " << Bold("--help") << "\n.br\n"
      << Bold("vkmag-tool --version") << "\n";
  Sections(out, ToolDescription());
  out << ".SH COMMANDS\n";
  for (const ToolCommand& command : ToolCommands()) {
    // Between .nf and .fi roff keeps the line breaks, so the usage appears as laid out in the
    // table. Its lines are escaped one by one to give each the guard against a leading control
    // character.
    out << ".SS " << Roff(command.name) << "\n" << Roff(command.summary) << ".\n.PP\n.nf\n";
    for (const std::string& line : Lines(command.usage)) out << Roff(line) << "\n";
    out << ".fi\n";
  }
  Sections(out, ToolSections());
  return out.str();
}

// Completes the command, then its options (the words starting with "-" in its usage), then
// files.
std::string ToolCompletion() {
  std::ostringstream out;
  out << "# bash completion for vkmag-tool, made from its command table\n"
         "_vkmag_tool() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
         "  if [[ $COMP_CWORD -eq 1 ]]; then\n"
         "    COMPREPLY=($(compgen -W '--help --version ";
  for (const ToolCommand& command : ToolCommands()) out << command.name << " ";
  out << "' -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  local words=''\n"
         "  case ${COMP_WORDS[1]} in\n";
  for (const ToolCommand& command : ToolCommands()) {
    // Offered for each command, whether or not its usage mentions it.
    std::string options = "--help";
    std::string usage = command.usage;
    for (size_t at = usage.find('-'); at != std::string::npos; at = usage.find('-', at + 1)) {
      // Only a hyphen at the start of a word counts. In "[--out=DIR]" the first follows "[" and
      // yields "--out", cut at "="; the second follows a hyphen and is passed over.
      if (at > 0 && std::strchr(" [|", usage[at - 1]) == nullptr) continue;
      size_t end = usage.find_first_of(" ]|=\n", at);
      std::string word = usage.substr(at, end == std::string::npos ? end : end - at);
      while (!word.empty() && std::strchr(":,.;)", word.back()) != nullptr) word.pop_back();
      // Drops a lone "-" and words already listed. The spaces on both sides make it a whole-word
      // match, so "--output" in the list does not hide "--out".
      if (word.size() > 1 && (" " + options + " ").find(" " + word + " ") == std::string::npos)
        options += " " + word;
    }
    // The list sits in single quotes in the script, so no option word may contain one.
    out << "    " << command.name << ") words='" << options << "';;\n";
  }
  out << "  esac\n"
         "  if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"$words\" -- \"$cur\")); return; "
         "fi\n"
         "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "}\n"
         "complete -o filenames -F _vkmag_tool vkmag-tool\n";
  return out.str();
}

// The script first looks at the word before the cursor: if that is an option taking a value, it
// completes the value and returns. Otherwise it offers options and switches, or else folders and
// magazine files. Flags get no case, since the word after one is a fresh argument.
std::string CompletionScript() {
  std::ostringstream out;
  out << "# bash completion for vkmag, made from its option table\n";
  out << "_vkmag() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  case $prev in\n";
  for (const OptionRow& option : Options()) {
    if (option.kind == OptionKind::Choice) {
      out << "    --" << option.name << ") COMPREPLY=($(compgen -W '";
      for (const NamedChoice& choice : option.choices) out << choice.name << " ";
      out << "' -- \"$cur\")); return;;\n";
    } else if (option.kind == OptionKind::Text) {
      // The value name in the option table decides this: DIR completes folders only, other text
      // values complete files.
      bool folder = std::strcmp(option.valueName, "DIR") == 0;
      out << "    --" << option.name << ") COMPREPLY=($(compgen " << (folder ? "-d" : "-f")
          << " -- \"$cur\")); return;;\n";
    } else if (option.kind == OptionKind::Number) {
      // There is nothing to suggest for a number; returning here keeps the folder completion below
      // from running.
      out << "    --" << option.name << ") return;;\n";
    }
  }
  // A word with a single leading slash, such as "/h", may be a switch or the start of a path, so
  // both are offered. With a second slash, as in "/home/x", it can only be a path and goes to the
  // last step.
  out << "  esac\n"
         "  if [[ $cur == -* || $cur == /* && $cur != */*/* ]]; then\n"
         "    COMPREPLY=($(compgen -W '";
  for (const OptionRow& option : Options()) out << "--" << option.name << " ";
  for (const WordRow& word : DosSwitches()) out << word.name << " ";
  // In the final compgen, -X with "!" removes the files that do not match the pattern, which
  // accepts the archive's name in upper or lower case.
  out << "' -- \"$cur\"))\n"
         "    [[ $cur == /* ]] && COMPREPLY+=($(compgen -d -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X '!*[vV][kK]_[nN][eE][rR][oO]"
         "[lL].[dD][aA][tT]' -- \"$cur\"))\n"
         "}\n"
         "complete -o filenames -F _vkmag vkmag\n";
  return out.str();
}

// Replaces the file at path and returns the exit status for main: 0, or 1 when it cannot be opened
// or written.
int Write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "vkmag-manual: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The page is built in full before Write opens and empties the output file.
  if (argc == 3 && std::strcmp(argv[1], "vkmag") == 0) return Write(argv[2], ReaderPage());
  if (argc == 3 && std::strcmp(argv[1], "vkmag-tool") == 0) return Write(argv[2], ToolPage());
  // An unknown program name matches neither test and falls through to the usage and status 2.
  if (argc == 4 && std::strcmp(argv[1], "completion") == 0) {
    if (std::strcmp(argv[2], "vkmag") == 0) return Write(argv[3], CompletionScript());
    if (std::strcmp(argv[2], "vkmag-tool") == 0) return Write(argv[3], ToolCompletion());
  }
  std::fprintf(stderr,
               "usage: vkmag-manual vkmag|vkmag-tool OUT.1 | completion vkmag|vkmag-tool OUT\n");
  return 2;
}
