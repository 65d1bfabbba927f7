// Starts the page: compiles the program's module as it arrives, loads the program's script,
// starts the program once the page is parsed, and keeps the site for use offline. What cannot
// start says why in one line.
//
// This script runs as soon as it has arrived, perhaps before the page has been parsed, so that
// the module compiles while the browser lays the page out; whatever needs the page's elements
// waits for them.
'use strict';

(function () {
  // Runs `then` once the page's elements are all there.
  function whenParsed(then) {
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', then);
    } else {
      then();
    }
  }

  // The first cause is the one told.
  var failed = false;
  function fail(line) {
    if (failed) return;
    failed = true;
    console.error(line);
    document.documentElement.dataset.state = 'failed';
    whenParsed(function () {
      var status = document.getElementById('status');
      status.textContent = line;
      status.hidden = false;
    });
  }

  whenParsed(function () {
    var dialog = document.getElementById('error');
    document.getElementById('error-ok').addEventListener('click', function () {
      dialog.close();
    });
  });

  // The module is fetched (the page asked for it first) and compiled as it arrives, so that a
  // failure to fetch it is told too. A server that does not say that it is WebAssembly gets it
  // compiled once it is all there.
  function compile() {
    return fetch('fine-color.wasm', {credentials: 'same-origin'}).then(function (response) {
      if (!response.ok) throw new Error('the server answered ' + response.status);
      if (typeof WebAssembly.compileStreaming === 'function' &&
          response.headers.get('Content-Type') === 'application/wasm') {
        return WebAssembly.compileStreaming(response);
      }
      return response.arrayBuffer().then(function (bytes) {
        return WebAssembly.compile(bytes);
      });
    });
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('fine-color needs a browser that runs WebAssembly, and this one does not.');
    return;
  }
  var compiled = compile();
  // A failure is told when the program asks for the module, not as an unhandled rejection.
  compiled.catch(function () {});

  window.Module = {
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.error(text);
    },
    onAbort: function (what) {
      fail('fine-color could not start: ' + what);
    },
    // The compiled module is instantiated here; the program starts once the page is parsed,
    // as it builds its window in the page.
    instantiateWasm: function (imports, receive) {
      compiled
          .then(function (module) {
            return WebAssembly.instantiate(module, imports).then(function (instance) {
              whenParsed(function () {
                receive(instance, module);
              });
            });
          })
          .catch(function (error) {
            fail('fine-color could not start: its module, fine-color.wasm, did not load (' +
                 (error && error.message || error) + ').');
          });
      return {};
    },
  };

  // The program's script, which the page asked for first.
  var program = document.createElement('script');
  program.src = 'fine-color.js';
  program.addEventListener('error', function () {
    fail('fine-color could not start: its program, fine-color.js, did not load.');
  });
  document.head.appendChild(program);

  // After one visit the site works without the network. The service worker is registered
  // once the page has loaded, so that it does not hold up the start.
  if ('serviceWorker' in navigator) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (error) {
        console.error('fine-color: the site cannot be kept for use offline: ' + error);
      });
    });
  }
})();
