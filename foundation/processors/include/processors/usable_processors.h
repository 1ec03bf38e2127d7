// The processors this process may run on: its affinity set (narrowed by a
// taskset or a container), not every processor of the machine as
// std::thread::hardware_concurrency() counts them. At least 1.
#pragma once

namespace processors {

unsigned UsableProcessors();

} // namespace processors
