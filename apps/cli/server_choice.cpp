// The simulated plant in this process or the registered server, and the texts of their codes.
#include "server_choice.h"

#include <morvane/com_apartment.h>
#include <morvane/sim/in_process_server.h>
#include <morvane/sim/plant.h>
#include <morvane/sim/result_codes.h>

#include "failure.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace Morvane::cli {
namespace {

#ifdef _WIN32
constexpr bool kRegisteredServerExists = true;

// The runtime's own message for a code, on one line.
std::string runtimeMessage(int32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    text.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), bytes, nullptr,
                        nullptr);
  }
  LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}
#else
constexpr bool kRegisteredServerExists = false;

std::string runtimeMessage(int32_t /*code*/) { return {}; }
#endif

void requireApartment(const ComApartment& apartment) {
  if (apartment.result() < 0)
    throw Failure(ExitStatus::Connection,
                  resultLine("setting up the thread for COM", apartment.result(),
                             runtimeMessage(apartment.result())));
}

class Registered final : public Server {
 public:
  Registered() { requireApartment(apartment_); }
  bool simulated() const override { return false; }
  std::string describe(int32_t code) const override { return runtimeMessage(code); }

 private:
  ComApartment apartment_;
};

class Simulated final : public Server {
 public:
  // With live, the plant's clock runs while the command works: at the scenario's period, or
  // every 100 ms when it names none.
  Simulated(std::shared_ptr<sim::Plant> plant, bool live) : plant_(std::move(plant)) {
    requireApartment(apartment_);
    registration_.emplace(plant_);
    if (live) clock_.emplace(plant_, sim::livePeriod(*plant_));
  }
  ~Simulated() override {
    clock_.reset();
    registration_.reset();
  }
  bool simulated() const override { return true; }
  std::string describe(int32_t code) const override {
    const std::string_view text = sim::describeResult(code);
    return text.empty() ? runtimeMessage(code) : std::string(text);
  }

 private:
  ComApartment apartment_;
  std::shared_ptr<sim::Plant> plant_;
  std::optional<sim::InProcessServer> registration_;
  std::optional<sim::Clock> clock_;
};

std::shared_ptr<sim::Plant> loadPlant(const ServerRequest& request) {
  if (!request.scenario) return sim::Plant::makeDefault();
  try {
    return sim::Plant::fromFile(*request.scenario);
  } catch (const sim::ScenarioError& error) {
    throw UsageError(error.what());
  }
}

}  // namespace

std::unique_ptr<Server> startServer(const ServerRequest& request, std::ostream& err) {
  if (kRegisteredServerExists && !request.simulate) return std::make_unique<Registered>();
  auto plant = loadPlant(request);
  if (!kRegisteredServerExists)
    err << "morvane: this build has no registered server; using the simulated plant ("
        << (request.scenario ? *request.scenario : std::string("built-in default")) << ")\n";
  return std::make_unique<Simulated>(plant, true);
}

std::unique_ptr<Server> simulatedServer(std::shared_ptr<sim::Plant> plant) {
  return std::make_unique<Simulated>(std::move(plant), false);
}

}  // namespace Morvane::cli
