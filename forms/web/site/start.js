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
    // The module is fetched and compiled here, so that a failure to fetch it is told too.
    instantiateWasm: function (imports, receive) {
      fetch('fine-color.wasm', {credentials: 'same-origin'})
          .then(function (response) {
            if (!response.ok) throw new Error('the server answered ' + response.status);
            return response.arrayBuffer();
          })
          .then(function (bytes) {
            return WebAssembly.instantiate(bytes, imports);
          })
          .then(function (result) {
            receive(result.instance, result.module);
          }, function (error) {
            fail('fine-color could not start: its module, fine-color.wasm, did not load (' +
                 (error && error.message || error) + ').');
          });
      return {};
    },
  };
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('fine-color needs a browser that runs WebAssembly, and this one does not.');
  }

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
