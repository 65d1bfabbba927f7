// Run on node before the program starts: the program sees the environment of the process, as
// a native program would. The module's own environment holds only a few defaults otherwise.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) {
    ENV[name] = process.env[name];
  }
});
