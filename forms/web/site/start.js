// Starts the page: compiles the program's module as it arrives, loads the program's script,
// starts the program once the page is parsed, and keeps the site for use offline. It fits the
// window to a narrow screen, and keeps the clicks on the window's buttons that come before
// the program can take them, for the program to run once it is up. What cannot start says
// why, and what to do, in one line in front of the page.
//
// This script runs as soon as it has arrived, perhaps before the page has been parsed, so that
// the module compiles while the browser lays the page out; whatever needs the page's elements
// waits for them. Every browser feature that is missing in some browsers is tested for before
// it is used, and every one that can throw is used inside its own guard.
'use strict';

(function () {
  var root = document.documentElement;

  // Runs `then` once the page's elements are all there.
  function whenParsed(then) {
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', then);
    } else {
      then();
    }
  }

  // Shows the line in the element with that id, in front of the page.
  function show(id, line) {
    whenParsed(function () {
      var element = document.getElementById(id);
      document.getElementById(id + '-text').textContent = line;
      element.hidden = false;
    });
  }

  // A start that failed: the first cause is the one told. The window will not work, so it is
  // no longer busy.
  var failed = false;
  function fail(line) {
    if (failed) return;
    failed = true;
    console.error(line);
    root.dataset.state = 'failed';
    show('status', line);
    whenParsed(function () {
      var win = document.getElementById('window');
      if (win) win.removeAttribute('aria-busy');
    });
  }

  // A part of the site that works without the network failed: the page goes on.
  function notice(line) {
    console.error(line);
    show('notice', line);
  }
  whenParsed(function () {
    var close = document.getElementById('notice-close');
    close.addEventListener('click', function () {
      document.getElementById('notice').hidden = true;
    });
  });

  whenParsed(function () {
    var dialog = document.getElementById('error');
    document.getElementById('error-ok').addEventListener('click', function () {
      dialog.close();
    });
  });

  // On a screen too narrow for the window at its place, the window moves left, and where it
  // does not fit at all it is scaled down as a whole. The factor makes each CSS pixel of the
  // window a whole number of device pixels where it can, so that every device pixel of a
  // picture box shows one pixel of its picture and each of the picture's pixels is seen.
  var kMargin = 8;  // The page's margin, in CSS pixels.
  // The length nearest to `length` CSS pixels that is a whole number of device pixels and that
  // the browser's layout, in 64ths of a CSS pixel, keeps exactly.
  function onDevicePixel(length, ratio) {
    var near = Math.round(length * ratio);
    for (var step = 0; step <= 64; ++step) {
      for (var sign = -1; sign <= 1; sign += 2) {
        var sixtyFourths = (near + sign * step) / ratio * 64;
        if (Math.abs(sixtyFourths - Math.round(sixtyFourths)) < 1e-6)
          return Math.round(sixtyFourths) / 64;
      }
    }
    return near / ratio;
  }
  function fitWindow() {
    var win = document.getElementById('window');
    if (!win) return;
    root.style.removeProperty('--window-left');
    root.style.removeProperty('--window-top');
    root.style.removeProperty('--window-scale');
    delete root.dataset.windowScale;
    var place = win.getBoundingClientRect();
    var left = place.left + window.scrollX;
    var top = place.top + window.scrollY;
    var width = place.width;
    var room = root.clientWidth;
    var ratio = window.devicePixelRatio || 1;
    if (left + width <= room) return;
    if (width + 2 * kMargin <= room) {
      root.style.setProperty('--window-left', Math.floor(room - width - kMargin) + 'px');
      return;
    }
    var fit = (room - 2 * kMargin) / width;
    if (!(fit > 0)) return;
    var devicePixels = Math.floor(fit * ratio + 1e-9);
    var scale = devicePixels >= 1 ? devicePixels / ratio : fit;
    // The window's corner, too, is on a device pixel.
    root.style.setProperty('--window-left', onDevicePixel(kMargin, ratio) + 'px');
    root.style.setProperty('--window-top', onDevicePixel(top, ratio) + 'px');
    root.style.setProperty('--window-scale', String(scale));
    root.dataset.windowScale = String(scale);
  }
  whenParsed(fitWindow);
  window.addEventListener('resize', fitWindow);
  // A change of the device pixel ratio alone, as on moving to another screen, fires no resize.
  function watchRatio() {
    if (typeof window.matchMedia !== 'function') return;
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    if (typeof query.addEventListener !== 'function') return;
    query.addEventListener('change', function () {
      fitWindow();
      watchRatio();
    }, {once: true});
  }
  watchRatio();

  // Until the program has taken the window over, a click on one of its buttons is kept, and
  // once the program is up it is given to the button again, in the order of the clicks.
  var kept = [];
  var keeping = true;
  document.addEventListener('click', function (event) {
    if (!keeping || !(event.target instanceof Element)) return;
    var button = event.target.closest('#window button');
    if (button && button.id) kept.push(button.id);
  }, true);
  // The program says that it is up through the page's state, after its start has run to its
  // end and before any other input is handled.
  if (typeof MutationObserver === 'function') {
    new MutationObserver(function (changes, observer) {
      if (root.dataset.state !== 'running') return;
      observer.disconnect();
      keeping = false;
      fitWindow();
      var clicks = kept;
      kept = [];
      setTimeout(function () {
        clicks.forEach(function (id) {
          var button = document.getElementById(id);
          if (button) button.click();
        });
      }, 0);
    }).observe(root, {attributes: true, attributeFilter: ['data-state']});
  }

  // The program's files, and why each can fail.
  var kModule = 'fine-color.wasm';
  var kProgram = 'fine-color.js';
  function couldNotStart(why) {
    return 'fine-color could not start: ' + why;
  }

  // The page's origin is kept for use offline by a service worker, if it is: null where that
  // cannot be read.
  function offlineWorker() {
    try {
      return 'serviceWorker' in navigator ? navigator.serviceWorker : null;
    } catch (error) {
      return null;
    }
  }

  // A failure to load or start the program. Where the page came from the copy that is kept for
  // use offline, that copy is dropped, so that the page comes from the server when it is
  // loaded again.
  function startFailed(line) {
    var worker = offlineWorker();
    if (worker && worker.controller) {
      console.error(line);
      fail(couldNotStart('the copy kept for use offline does not work. Reload the page to ' +
                         'fetch it from the server.'));
      var dropped = function (error) {
        console.error('fine-color: the copy kept for use offline cannot be dropped: ' + error);
      };
      worker.getRegistrations().then(function (registrations) {
        registrations.forEach(function (registration) {
          registration.unregister();
        });
      }).catch(dropped);
      try {
        caches.keys().then(function (names) {
          names.forEach(function (name) {
            caches.delete(name);
          });
        }).catch(dropped);
      } catch (error) {
        dropped(error);
      }
      return;
    }
    fail(line);
  }

  // The line that says why the module failed, by the kind of its error.
  function moduleFailed(error) {
    if (error instanceof WebAssembly.CompileError) {
      return couldNotStart('its module, ' + kModule + ', is damaged and does not compile. ' +
                           'Reload the page; if it fails again, the site\'s files are damaged.');
    }
    if (error instanceof WebAssembly.LinkError) {
      return couldNotStart('its module, ' + kModule + ', does not fit its program, ' + kProgram +
                           '. Reload the page to fetch both again.');
    }
    if (error instanceof RangeError) {
      return couldNotStart('the browser cannot give it the memory it needs. Close other ' +
                           'tabs, then reload the page.');
    }
    if (error && error.network) {
      return couldNotStart('its module, ' + kModule + ', did not load, as the network ' +
                           'failed. Check the connection, then reload the page.');
    }
    if (error && error.status) {
      return couldNotStart('its module, ' + kModule + ', did not load: the server answered ' +
                           error.status + '. Reload the page; if it fails again, the site is ' +
                           'incomplete.');
    }
    return couldNotStart('its module, ' + kModule + ', did not start (' +
                         (error && error.message || error) + '). Reload the page.');
  }

  // The module is fetched (the page asked for it first) and compiled as it arrives, so that a
  // failure to fetch it is told too. A server that does not say that it is WebAssembly gets it
  // compiled once it is all there.
  function compile() {
    var loading = fetch(kModule, {credentials: 'same-origin'}).catch(function (error) {
      var failure = new Error('the network failed: ' + (error && error.message || error));
      failure.network = true;
      throw failure;
    });
    return loading.then(function (response) {
      if (!response.ok) {
        var error = new Error('the server answered ' + response.status);
        error.status = response.status;
        throw error;
      }
      if (typeof WebAssembly.compileStreaming === 'function' &&
          response.headers.get('Content-Type') === 'application/wasm') {
        return WebAssembly.compileStreaming(response);
      }
      return response.arrayBuffer().then(function (bytes) {
        return WebAssembly.compile(bytes);
      });
    });
  }

  if (location.protocol === 'file:') {
    fail('fine-color cannot start from a file: a browser loads its module only from a web ' +
         'server. Serve the site\'s folder with one, and open the page at its address.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('fine-color cannot start: this browser does not run WebAssembly. Turn WebAssembly ' +
         'on, or open the page in a browser that runs it.');
    return;
  }
  if (typeof fetch !== 'function' || typeof Promise !== 'function') {
    fail('fine-color cannot start: this browser cannot load its module. Open the page in a ' +
         'newer browser.');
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
      if (root.dataset.state === 'running') {
        fail('fine-color stopped: ' + what + '. Reload the page to start it again.');
      } else {
        startFailed(couldNotStart('its program stopped (' + what + '). Reload the page.'));
      }
    },
    // The compiled module is instantiated here; the program starts once the page is parsed,
    // as it builds its window in the page.
    instantiateWasm: function (imports, receive) {
      compiled
          .then(function (module) {
            // An import that the program does not give is a TypeError or a LinkError, by
            // its kind.
            return WebAssembly.instantiate(module, imports).then(function (instance) {
              whenParsed(function () {
                receive(instance, module);
              });
            }, function (error) {
              throw error instanceof TypeError ? new WebAssembly.LinkError(error.message) : error;
            });
          })
          .catch(function (error) {
            console.error('fine-color: ' + kModule + ': ' + (error && error.message || error));
            startFailed(moduleFailed(error));
          });
      return {};
    },
  };

  // The program's script, which the page asked for first.
  var program = document.createElement('script');
  program.src = kProgram;
  program.addEventListener('error', function () {
    startFailed(couldNotStart('its program, ' + kProgram + ', did not load. Check the ' +
                              'connection, then reload the page.'));
  });
  document.head.appendChild(program);

  // After one visit the site works without the network. The service worker is registered
  // once the page has loaded, so that it does not hold up the start.
  window.addEventListener('load', function () {
    // A page that failed to start keeps no copy: it may be the copy that failed.
    if (failed) return;
    var worker;
    try {
      if (!('serviceWorker' in navigator)) return;
      worker = navigator.serviceWorker;
    } catch (error) {
      console.error('fine-color: ' + error);
      notice('fine-color cannot be kept for use offline, as this browser keeps the site ' +
             'from storing it. It works while online.');
      return;
    }
    var failedToInstall = function (error) {
      if (error) console.error('fine-color: ' + error);
      notice('fine-color cannot be kept for use offline: its service worker did not ' +
             'install. It works while online; reload the page to try again.');
    };
    worker.register('sw.js').then(function (registration) {
      var installing = registration.installing;
      if (!installing) return;
      installing.addEventListener('statechange', function () {
        if (installing.state === 'redundant' && registration.active !== installing)
          failedToInstall(null);
      });
    }, failedToInstall);
  });
})();
