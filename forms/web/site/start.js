// Starts the page: prepares the loading of the program, a WebAssembly module, whose script
// follows this one, and keeps the site for use offline. What cannot start says why in one
// line.
'use strict';

(function () {
  var status = document.getElementById('status');

  // The first cause is the one told.
  function fail(line) {
    if (document.documentElement.dataset.state === 'failed') return;
    console.error(line);
    status.textContent = line;
    status.hidden = false;
    document.documentElement.dataset.state = 'failed';
  }

  var dialog = document.getElementById('error');
  document.getElementById('error-ok').addEventListener('click', function () {
    dialog.close();
  });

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
    // The module, compiled while the program's script loads (below), is instantiated here.
    instantiateWasm: function (imports, receive) {
      compiled
          .then(function (module) {
            return WebAssembly.instantiate(module, imports).then(function (instance) {
              receive(instance, module);
            });
          })
          .catch(function (error) {
            fail('fine-color could not start: its module, fine-color.wasm, did not load (' +
                 (error && error.message || error) + ').');
          });
      return {};
    },
  };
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
  var compiled;
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('fine-color needs a browser that runs WebAssembly, and this one does not.');
    compiled = Promise.reject(new Error('this browser has no WebAssembly'));
  } else {
    compiled = compile();
  }
  // A failure is told when the program asks for the module, not as an unhandled rejection.
  compiled.catch(function () {});

  // The program's script comes next in the page, and its module is fetched at the same time.
  document.addEventListener('error', function (event) {
    if (event.target instanceof HTMLScriptElement) {
      fail('fine-color could not start: its program, ' +
           event.target.getAttribute('src') + ', did not load.');
    }
  }, true);

  // After one visit the site works without the network.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.error('fine-color: the site cannot be kept for use offline: ' + error);
    });
  }
})();
