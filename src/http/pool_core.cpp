// A pool's shared state, and its connections across fork().
#include "http/pool_core.hpp"

#include "http/curl_setup.hpp"

namespace qb::http::detail {
namespace {

struct DriverDeletion {
  rt::Task task;
  PoolDriver* driver;
};

}  // namespace

PoolCore::PoolCore(PoolSettings s, CURLM* multi)
    : settings(s),
      trust(TrustSetting::from_environment()),
      driver(new PoolDriver(multi)),
      lanes(new LaneSet(rt::fork_generation(), s.max_host_connections)) {}

PoolCore::~PoolCore() {
  LaneSet* lanes = this->lanes.load(std::memory_order_acquire);
  if (lanes->generation == rt::fork_generation()) delete lanes;  // else the parent's: abandoned
  PoolDriver* driver = this->driver.load(std::memory_order_acquire);
  if (driver->generation != rt::fork_generation()) return;  // the parent's: abandoned
  rt::Reactor* r = driver->bound.load(std::memory_order_acquire);
  if (r == nullptr) {
    delete driver;
    return;
  }
  if (!r->in_this_process()) return;  // bound to a worker left in the parent
  // The driver's sockets and timer belong to the worker: it goes there.
  auto* deletion = new DriverDeletion{{}, driver};
  deletion->task.run = [](rt::Task* task) {
    auto* d = reinterpret_cast<DriverDeletion*>(task);
    delete d->driver;
    delete d;
  };
  r->post(&deletion->task);
}

LaneSet* PoolCore::lanes_here() {
  const unsigned generation = rt::fork_generation();
  LaneSet* l = lanes.load(std::memory_order_acquire);
  while (l->generation != generation) {
    auto* fresh = new LaneSet(generation, settings.max_host_connections);
    // The inherited set is left as it is: its lanes hold the parent's connections.
    if (lanes.compare_exchange_strong(l, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
  }
  return l;
}

PoolDriver* PoolCore::driver_here() noexcept {
  const unsigned generation = rt::fork_generation();
  PoolDriver* d = driver.load(std::memory_order_acquire);
  while (d->generation != generation) {
    CURLM* multi = new_multi(settings.max_host_connections);
    if (multi == nullptr) return nullptr;
    auto* fresh = new PoolDriver(multi);
    // The inherited driver is left as it is: no handle of it is cleaned up.
    if (driver.compare_exchange_strong(d, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;  // another thread of this process replaced it first
  }
  return d;
}

}  // namespace qb::http::detail
