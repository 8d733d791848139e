// netmask-check [--one-list] [-f FILE]... [--address ADDRESS]... [RULE]...
//
// Shows what each allow rule lets in, as allow_netmask reads it, and warns
// about the notation's traps. See netmask-check(1).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "check.h"
#include "netmask.h"

namespace {

constexpr int failure = 2;

const char usage[] =
    "usage: netmask-check [--format FORMAT] [--one-list] [--summary]\n"
    "                     [-f FILE]... [--address ADDRESS]... [RULE]...\n"
    "       netmask-check [--format FORMAT] --diff OLD NEW\n";

const char help[] =
    "Shows what each allow rule lets in, as allow_netmask reads it, and warns\n"
    "about the traps of the notation.\n"
    "\n"
    "  -f FILE            read rules from FILE, one a line ('-' for stdin);\n"
    "                     blank lines and lines starting with # are skipped\n"
    "  --one-list         check the files and the RULE arguments as one list,\n"
    "                     as a host that reads them all; by default each\n"
    "                     file is a list, and the arguments another\n"
    "  --address ADDRESS  say which rules of each list allow ADDRESS, and\n"
    "                     which first\n"
    "  --summary          after each list, what it allows as a whole: the\n"
    "                     fewest CIDR blocks, and the number of addresses\n"
    "  --diff OLD NEW     the addresses that the rule file NEW allows and OLD\n"
    "                     does not, and the reverse, as the fewest blocks\n"
    "  --format FORMAT    text, as by default, or json: the report as JSON\n"
    "                     objects, one a line\n"
    "  --help             show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 when every rule reads cleanly, 1 when there are warnings,\n"
    "2 when a rule fails closed, a file can't be read or the report can't be\n"
    "written, or on a usage error. With --diff: 0 when the two allow the same\n"
    "addresses, 1 when they differ, 2 on an error.\n";

const char arguments_list[] = "<command-line>";

// A message on stderr. When stderr fails too, nothing more can be said, and
// the exit status tells.
void complain(const std::string &message) {
  (void)std::fputs(message.c_str(), stderr);
}

// Reads all of DESCRIPTOR, or returns false with errno set.
bool read_all(int descriptor, std::string *text) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(descriptor, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text->append(chunk, static_cast<std::size_t>(n));
  }
}

// Reads the file NAME ('-' for the standard input), or says why not as
// "NAME: error: TEXT" on stderr.
bool read_file(const std::string &name, std::string *text) {
  bool read = false;
  if (name == "-") {
    read = read_all(STDIN_FILENO, text);
  } else {
    const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
      read = read_all(descriptor, text);
      const int saved = errno;
      close(descriptor);
      errno = saved;
    }
  }
  if (!read) {
    const std::string quoted = netmask_check::quoted(name);
    complain(quoted.substr(1, quoted.size() - 2) +
             ": error: " + std::strerror(errno) + "\n");
  }
  return read;
}

int usage_error(const std::string &message) {
  complain("netmask-check: " + message + "\n" + usage);
  return failure;
}

struct List {
  std::string name;
  std::string file;  // '-' for the standard input; empty for the arguments
  std::vector<netmask_check::Rule> rules;
};

// Writes what it is handed to stdout until a write fails; finish says
// whether all went out, and why not on stderr.
class Writer {
 public:
  netmask_check::Output output() {
    return [this](const std::string &text) {
      if (written_) {
        written_ =
            std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
      }
    };
  }
  bool finish() const {
    if (written_ && std::fflush(stdout) == 0) return true;
    complain(std::string("netmask-check: error: can't write the report: ") +
             std::strerror(errno) + "\n");
    return false;
  }

 private:
  bool written_ = true;
};

bool write_report(const std::string &text) {
  Writer writer;
  writer.output()(text);
  return writer.finish();
}

int worst(int a, int b) {
  return a > b ? a : b;
}

// Checks LIST, writing its report as it goes. Returns the check's status, or
// one above failure when the report could not be written.
int check_list(const List &list, const std::vector<std::string> &addresses,
               bool summary, netmask_check::Format format) {
  Writer writer;
  const int status = netmask_check::check(list.name, list.rules, addresses,
                                          writer.output(), format);
  if (summary) {
    netmask_check::summarize(list.name, list.rules, writer.output(), format);
  }
  return writer.finish() ? status : failure + 1;
}

// --diff OLD NEW.
int run_diff(const std::string &older, const std::string &newer,
             netmask_check::Format format) {
  std::string older_text;
  std::string newer_text;
  const bool read_older = read_file(older, &older_text);
  const bool read_newer = read_file(newer, &newer_text);
  if (!read_older || !read_newer) return failure;
  Writer writer;
  const int status = netmask_check::diff(
      older, netmask_check::rules_of(older, older_text), newer,
      netmask_check::rules_of(newer, newer_text), writer.output(), format);
  return writer.finish() ? status : failure;
}

int run(int argc, char **argv) {
  std::vector<List> lists;
  List arguments{arguments_list, "", {}};
  std::vector<std::string> addresses;
  bool one_list = false;
  bool summary = false;
  netmask_check::Format format = netmask_check::Format::text;
  const char *diff_older = nullptr;
  const char *diff_newer = nullptr;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (options_end || argument.empty() || argument[0] != '-' ||
        argument == "-") {
      arguments.rules.push_back({arguments_list,
                                 static_cast<int>(arguments.rules.size()) + 1,
                                 argument});
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help") {
      return write_report(std::string(usage) + help) ? 0 : failure;
    } else if (argument == "--version") {
      return write_report("netmask-check " +
                          std::to_string(NETMASK_VERSION_MAJOR) + "." +
                          std::to_string(NETMASK_VERSION_MINOR) + "." +
                          std::to_string(NETMASK_VERSION_PATCH) + "\n")
                 ? 0
                 : failure;
    } else if (argument == "--one-list") {
      one_list = true;
    } else if (argument == "--summary") {
      summary = true;
    } else if (argument == "--diff" && i + 2 < argc) {
      diff_older = argv[++i];
      diff_newer = argv[++i];
    } else if (argument == "--format" && has_value &&
               (std::strcmp(argv[i + 1], "text") == 0 ||
                std::strcmp(argv[i + 1], "json") == 0)) {
      format = std::strcmp(argv[++i], "json") == 0
                   ? netmask_check::Format::json
                   : netmask_check::Format::text;
    } else if (argument == "-f" && has_value) {
      lists.push_back({argv[i + 1], argv[i + 1], {}});
      ++i;
    } else if (argument == "--address" && has_value) {
      addresses.emplace_back(argv[++i]);
    } else if (argument.rfind("--address=", 0) == 0) {
      addresses.push_back(argument.substr(std::strlen("--address=")));
    } else {
      return usage_error("unknown option or missing value: " +
                         netmask_check::quoted(argument));
    }
  }
  if (diff_older != nullptr) {
    if (!lists.empty() || !arguments.rules.empty() || !addresses.empty()) {
      return usage_error("--diff compares two files and takes no rules");
    }
    return run_diff(diff_older, diff_newer, format);
  }
  if (!arguments.rules.empty()) lists.push_back(arguments);
  if (lists.empty()) return usage_error("no rules to check");

  // Each list is read, checked and written before the next is read, so
  // that the report is never held whole.
  int status = 0;
  List merged{"the rules as one list", "", {}};
  for (List &list : lists) {
    if (!list.file.empty()) {
      std::string text;
      if (!read_file(list.file, &text)) {
        status = failure;
        continue;
      }
      list.rules = netmask_check::rules_of(list.name, text);
    }
    if (one_list) {
      merged.rules.insert(merged.rules.end(), list.rules.begin(),
                          list.rules.end());
      continue;
    }
    status = worst(status, check_list(list, addresses, summary, format));
    if (status > failure) return failure;
    list.rules = {};
  }
  if (one_list) {
    status = worst(status, check_list(merged, addresses, summary, format));
  }
  return status > failure ? failure : status;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception &error) {
    complain(std::string("netmask-check: error: ") + error.what() + "\n");
    return failure;
  }
}
