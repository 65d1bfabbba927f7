// Run on node before the program starts: the program sees the environment of the process, as
// a native program would. The module's own environment holds only a few defaults otherwise,
// and a program that reads none has none at all.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof ENV === 'undefined') return;
  for (var name in process.env) {
    ENV[name] = process.env[name];
  }
});
