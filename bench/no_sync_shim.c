/* A preload library for one diagnostic benchmark pass: fsync and fdatasync
 * return at once without syncing, so that a run shows what the jobs cost
 * besides waiting for the disk. Never for real use: nothing is durable.
 *
 *   LD_PRELOAD=build-bench/bench/libjz_bench_nosync.so build-bench/bench/library_bench ...
 */
int fsync(int fd) {
  (void)fd;
  return 0;
}

int fdatasync(int fd) {
  (void)fd;
  return 0;
}
