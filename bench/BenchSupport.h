#pragma once
// What every benchmark program shares: a private scratch folder for the run, one-line failures
// with a non-zero status, and (for the Google Benchmark programs) a run that fails when a case
// reports an error instead of printing it in the table and exiting 0.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

namespace horde::bench {

/// A fresh folder under the system's temporary folder (TMPDIR), made for this run alone and
/// removed with everything in it when the object goes; two runs at once never share one.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view program) {
    std::string pattern = (std::filesystem::temp_directory_path() / program).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a scratch folder from " + pattern + ": " + std::strerror(errno));
    }
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// A benchmark's failure: main prints it on one line and exits 1.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
/// A bad command line: one line, status 2.
class Usage : public Failure {
 public:
  using Failure::Failure;
};

/// Runs `body` (which returns main's status); an exception becomes one line on stderr, prefixed
/// with the program's name, and status 1 (2 for a bad command line). Line breaks in a message are flattened so the failure
/// stays one line. Scratch folders held inside `body` are removed on the way out.
template <typename Body>
int guarded_main(const char* program, Body&& body) {
  auto fail = [program](std::string message, int status = 1) {
    for (char& c : message) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return status;
  };
  try {
    return body();
  } catch (const Usage& e) {
    return fail(e.what(), 2);
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("unknown exception");
  }
}

/// Passes every report to the reporter the command line chose and remembers the first error.
class CheckingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit CheckingReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) : inner_(std::move(inner)) {}
  bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      ++runs_;
      if (run.error_occurred && error_.empty()) error_ = run.benchmark_name() + ": " + run.error_message;
    }
    inner_->ReportRuns(runs);
  }
  void Finalize() override { inner_->Finalize(); }

  const std::string& error() const { return error_; }
  int runs() const { return runs_; }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  std::string error_;
  int runs_ = 0;
};

/// Removes `--NAME VALUE` from the arguments (before Google Benchmark sees them) and returns
/// VALUE, or nothing when absent. A missing value is a failure.
inline std::optional<std::string> take_option(int& argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) != 0) continue;
    if (i + 1 >= argc) throw Usage(std::string(name) + " needs a value");
    std::string value = argv[i + 1];
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    return value;
  }
  return std::nullopt;
}

/// A whole number of at least `least` from an option's text, or a failure naming the option.
inline int positive_option(const std::string& text, const char* name, int least = 1) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || value < least || value > 1000000) {
    throw Usage(std::string(name) + " must be a whole number from " + std::to_string(least) + " to 1000000, not '" +
                  text + "'");
  }
  return static_cast<int>(value);
}

/// Google Benchmark's main, made strict: an unknown argument (status 2), a filter that matches
/// nothing and a case that reports an error (status 1) each end the program with one line.
inline int run_benchmarks(const char* program, int argc, char** argv) {
  std::string format = "console";  // read before Initialize takes the flag away (csv is deprecated)
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) format = argv[i] + 19;
  }
  benchmark::Initialize(&argc, argv);
  if (argc > 1) throw Usage(std::string("unknown argument '") + argv[1] + "'");
  std::unique_ptr<benchmark::BenchmarkReporter> inner;
  if (format == "json")
    inner = std::make_unique<benchmark::JSONReporter>();
  else
    inner = std::make_unique<benchmark::ConsoleReporter>(::isatty(1) ? benchmark::ConsoleReporter::OO_Defaults
                                                                      : benchmark::ConsoleReporter::OO_Tabular);
  // The run's preamble (machine, load, library build) joins the report on stdout, so that
  // stderr holds failures alone.
  inner->SetErrorStream(&std::cout);
  CheckingReporter reporter(std::move(inner));
  const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!reporter.error().empty()) throw Failure(reporter.error());
  if (ran == 0) return 1;  // Google Benchmark has said so in its own line
  return 0;
}

}  // namespace horde::bench
