// The page's side of the web realisation: takes over the window's elements, or puts them in
// from the markup that the module gives (forms/web/markup.h), copies the backing images to the
// canvases and reports errors. The elements that every page has (the status line, the live
// region and the error dialog) are in index.html, with the start-up window.

mergeInto(LibraryManager.library, {
  $FineColorPage: {
    // The control elements, by the id that the module gave them; in tab order.
    controls: [],
    // The canvases' drawing contexts, by id.
    contexts: {},

    byId: function (id) {
      return document.getElementById(id);
    },
  },

  fine_color_page_window__deps: ['$FineColorPage'],
  fine_color_page_window: function (markup, digest, caption) {
    var page = FineColorPage;
    var win = page.byId('window');
    var inPage = win.dataset.markup === UTF8ToString(digest);
    if (!inPage) win.outerHTML = UTF8ToString(markup);
    document.title = UTF8ToString(caption);
    return inPage ? 1 : 0;
  },

  fine_color_page_style: function (id, property, value) {
    document.getElementById(UTF8ToString(id)).style.setProperty(UTF8ToString(property),
                                                                UTF8ToString(value));
  },

  fine_color_page_clear__deps: ['$FineColorPage'],
  fine_color_page_clear: function () {
    var page = FineColorPage;
    var win = page.byId('window');
    win.removeAttribute('data-markup');
    page.byId('client').replaceChildren();
    var description = page.byId('window-description');
    if (description) description.remove();
    page.controls = [];
    page.contexts = {};
    delete document.documentElement.dataset.state;
  },

  fine_color_page_picture_box__deps: ['$FineColorPage'],
  fine_color_page_picture_box: function (id, name) {
    var page = FineColorPage;
    var canvas = page.byId(UTF8ToString(name));
    // A browser short of memory, or with too many canvases, gives none.
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    page.controls[id] = canvas;
    page.contexts[id] = context;
    return 1;
  },

  fine_color_page_button__deps: ['$FineColorPage'],
  fine_color_page_button: function (id, name, clickable) {
    var page = FineColorPage;
    var button = page.byId(UTF8ToString(name));
    // The button is not the window's default button: Enter does not press it, Space does.
    button.addEventListener('keydown', function (event) {
      if (event.key === 'Enter') event.preventDefault();
    });
    if (clickable) {
      button.addEventListener('click', function () {
        _fine_color_click(id);
      });
    }
    page.controls[id] = button;
  },

  fine_color_page_focus_first__deps: ['$FineColorPage'],
  fine_color_page_focus_first: function () {
    // The browser has given the focus already if it has shown the page's own window.
    var first = FineColorPage.controls[0];
    if (first && document.activeElement !== first) first.focus();
    // The window is up and takes clicks: tests and measurements wait for this, and the page
    // gives the window the clicks that it kept until now (site/start.js).
    FineColorPage.byId('window').removeAttribute('aria-busy');
    document.documentElement.dataset.state = 'running';
  },

  fine_color_page_caption__deps: ['$FineColorPage'],
  fine_color_page_caption: function (caption) {
    var page = FineColorPage;
    var text = UTF8ToString(caption);
    page.byId('caption').textContent = text;
    document.title = text;
  },

  fine_color_page_announce__deps: ['$FineColorPage'],
  fine_color_page_announce: function (text) {
    var region = FineColorPage.byId('announce');
    // The region's text is taken out and a new one put in, even when it reads the same: the
    // accessibility tree then has a new node in the live region, which a screen reader says
    // when it is idle.
    region.replaceChildren();
    region.append(UTF8ToString(text));
  },

  fine_color_page_show__deps: ['$FineColorPage'],
  fine_color_page_show: function (id, rgba, left, top, width, height) {
    var context = FineColorPage.contexts[id];
    if (!context || width <= 0 || height <= 0) return;
    // The pixels are read where they lie in the module's memory; the canvas copies them.
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), left, top);
  },

  fine_color_page_report__deps: ['$FineColorPage'],
  fine_color_page_report: function (title, heading, description, line) {
    var page = FineColorPage;
    console.error(UTF8ToString(line));
    page.byId('error-title').textContent = UTF8ToString(title);
    page.byId('error-heading').textContent = UTF8ToString(heading);
    page.byId('error-description').textContent = UTF8ToString(description);
    var dialog = page.byId('error');
    if (!dialog.open) dialog.showModal();
  },

  fine_color_page_start_failed__deps: ['$FineColorPage'],
  fine_color_page_start_failed: function (line) {
    var text = UTF8ToString(line);
    console.error(text);
    FineColorPage.byId('status-text').textContent = text;
    FineColorPage.byId('status').hidden = false;
    var win = FineColorPage.byId('window');
    if (win) win.removeAttribute('aria-busy');
    document.documentElement.dataset.state = 'failed';
  },
});
