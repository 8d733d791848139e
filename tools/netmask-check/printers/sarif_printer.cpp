// The SARIF report: one 2.1.0 log of the findings alone.
#include "printers.h"

#include <string>
#include "netmask.h"
#include "text.h"

namespace netmask_check {
namespace {

// A file's name as a URI: relative to where the run was as it stands, an
// absolute one as a file: URI, with each byte that a URI does not take as
// it stands written as %XX.
std::string uri_of(const std::string &name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = name.rfind('/', 0) == 0 ? "file://" : "";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                       c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += hex[byte >> 4];
      uri += hex[byte & 15];
    }
  }
  return uri;
}

// One SARIF 2.1.0 log: the tool, with each kind of finding as a rule, then
// each finding as a result, written as it comes. Only findings are told;
// answers, summaries and diffs have no place in it.
class SarifPrinter final : public SilentPrinter {
 public:
  using SilentPrinter::SilentPrinter;

  void begin() override {
    std::string log =
        "{\"version\":\"2.1.0\",\"$schema\":"
        "\"https://json.schemastore.org/sarif-2.1.0.json\",\"runs\":[{"
        "\"tool\":{\"driver\":{\"name\":\"netmask-check\",\"version\":\"" +
        std::to_string(NETMASK_VERSION_MAJOR) + "." +
        std::to_string(NETMASK_VERSION_MINOR) + "." +
        std::to_string(NETMASK_VERSION_PATCH) +
        "\",\"informationUri\":"
        "\"https://manpages.debian.org/netmask-check\",\"rules\":[";
    for (const KindInfo &kind : kinds) {
      log += std::string(&kind == kinds ? "" : ",") + "{\"id\":\"" + kind.name +
             "\",\"shortDescription\":{\"text\":" + json_plain(kind.what) +
             "},\"defaultConfiguration\":{\"level\":\"" +
             severity_name(kind.severity) + "\"}}";
    }
    write(log + "]}},\"results\":[");
  }

  void end() override { write("]}]}\n"); }

  void finding(const Finding &finding, const std::string * /*text*/) override {
    write(result_of(finding, ""));
  }

  // Code scanning keeps a suppressed result apart, where a review can
  // audit it: one that an allow comment keeps out is suppressed in the
  // source, one of the baseline outside it.
  void kept_out(const Finding &finding, const std::string * /*text*/,
                KeptOut why) override {
    write(result_of(finding,
                    why == KeptOut::by_comment ? "inSource" : "external"));
  }

 private:
  // The result of FINDING, suppressed as SUPPRESSION says where it is not
  // "".
  std::string result_of(const Finding &finding, const char *suppression) {
    std::string result =
        std::string(results_ == 0 ? "" : ",") + "{\"ruleId\":\"" +
        about(finding.kind).name +
        "\",\"ruleIndex\":" + std::to_string(static_cast<int>(finding.kind)) +
        ",\"level\":\"" + severity_name(finding.severity) +
        "\",\"message\":{\"text\":" + json_plain(finding.message) +
        "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{"
        "\"uri\":" +
        json_string(uri_of(sources()[finding.place.source].name)) + "}";
    // A finding of a file as a whole is placed at its start.
    const std::uint64_t line = finding.place.line != 0 ? finding.place.line : 1;
    result += ",\"region\":{\"startLine\":" + std::to_string(line) + "}}}]";
    if (*suppression != '\0') {
      result +=
          ",\"suppressions\":[{\"kind\":\"" + std::string(suppression) + "\"}]";
    }
    ++results_;
    return result + "}";
  }

  std::uint64_t results_ = 0;
};

}  // namespace

std::unique_ptr<Printer> sarif_printer(std::FILE *out,
                                       const std::vector<Source> &sources) {
  return std::make_unique<SarifPrinter>(out, sources);
}

}  // namespace netmask_check
