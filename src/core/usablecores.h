#ifndef USABLECORES_H
#define USABLECORES_H

// How many cores this process may run on: those of its CPU affinity, which is what a
// scheduler (a Slurm task, a container, taskset) grants it, else all the system has. Threads
// beyond that only take turns on the same cores.
namespace UsableCores {

int count();

} // namespace UsableCores

#endif // USABLECORES_H
