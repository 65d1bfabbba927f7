// The page's side of the web realisation: builds the window's elements from what the module
// asks for (forms/web/page.h), copies the backing images to the canvases and reports errors.
// The elements that every page has (the window, its caption bar and client area, the status
// line, the live region and the error dialog) are in index.html.

mergeInto(LibraryManager.library, {
  $FineColorPage: {
    // The control elements, by the id that the module gave them; in tab order.
    controls: [],
    // The canvases' drawing contexts, by id.
    contexts: {},

    byId: function (id) {
      return document.getElementById(id);
    },

    // A hidden element that holds a description, for a screen reader.
    describe: function (element, id, text) {
      var description = document.createElement('span');
      description.id = id;
      description.hidden = true;
      description.textContent = text;
      element.setAttribute('aria-describedby', id);
      return description;
    },

    place: function (element, left, top) {
      element.style.left = left + 'px';
      element.style.top = top + 'px';
    },
  },

  fine_color_page_window__deps: ['$FineColorPage'],
  fine_color_page_window: function (caption, left, top, width, height, description) {
    var page = FineColorPage;
    var text = UTF8ToString(caption);
    page.byId('caption').textContent = text;
    document.title = text;
    var client = page.byId('client');
    client.style.width = width + 'px';
    client.style.height = height + 'px';
    // The client area's top left at its place in the page: the window's frame and caption bar
    // lie above and to the left of it.
    var win = page.byId('window');
    var bar = page.byId('caption');
    win.style.left = (left - win.clientLeft) + 'px';
    win.style.top = (top - win.clientTop - bar.offsetHeight) + 'px';
    win.appendChild(page.describe(win, 'window-description', UTF8ToString(description)));
  },

  fine_color_page_clear__deps: ['$FineColorPage'],
  fine_color_page_clear: function () {
    var page = FineColorPage;
    var client = page.byId('client');
    while (client.firstChild) client.removeChild(client.firstChild);
    var description = page.byId('window-description');
    if (description) description.remove();
    page.controls = [];
    page.contexts = {};
    delete document.documentElement.dataset.state;
  },

  fine_color_page_picture_box__deps: ['$FineColorPage'],
  fine_color_page_picture_box: function (id, name, left, top, width, height, accessibleName,
                                         accessibleDescription) {
    var page = FineColorPage;
    var frame = document.createElement('div');
    frame.className = 'picture-box';
    page.place(frame, left, top);
    var canvas = document.createElement('canvas');
    canvas.id = UTF8ToString(name);
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.tabIndex = 0;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', UTF8ToString(accessibleName));
    frame.appendChild(canvas);
    var client = page.byId('client');
    client.appendChild(frame);
    client.appendChild(
        page.describe(canvas, canvas.id + '-description', UTF8ToString(accessibleDescription)));
    page.controls[id] = canvas;
    page.contexts[id] = canvas.getContext('2d', {alpha: false});
  },

  fine_color_page_button__deps: ['$FineColorPage'],
  fine_color_page_button: function (id, name, caption, left, top, width, height, accessibleName,
                                    accessibleDescription, clickable) {
    var page = FineColorPage;
    var button = document.createElement('button');
    button.type = 'button';
    button.id = UTF8ToString(name);
    button.className = 'command-button';
    button.textContent = UTF8ToString(caption);
    page.place(button, left, top);
    button.style.width = width + 'px';
    button.style.height = height + 'px';
    button.setAttribute('aria-label', UTF8ToString(accessibleName));
    // The button is not the window's default button: Enter does not press it, Space does.
    button.addEventListener('keydown', function (event) {
      if (event.key === 'Enter') event.preventDefault();
    });
    if (clickable) {
      button.addEventListener('click', function () {
        _fine_color_click(id);
      });
    }
    var client = page.byId('client');
    client.appendChild(button);
    client.appendChild(
        page.describe(button, button.id + '-description', UTF8ToString(accessibleDescription)));
    page.controls[id] = button;
  },

  fine_color_page_focus_first__deps: ['$FineColorPage'],
  fine_color_page_focus_first: function () {
    var first = FineColorPage.controls[0];
    if (first) first.focus();
    // The window is up: tests and measurements wait for this.
    document.documentElement.dataset.state = 'running';
  },

  fine_color_page_caption__deps: ['$FineColorPage'],
  fine_color_page_caption: function (caption) {
    var page = FineColorPage;
    var text = UTF8ToString(caption);
    page.byId('caption').textContent = text;
    document.title = text;
    // A screen reader says the result when it is idle.
    page.byId('announce').textContent = text;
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
    var status = FineColorPage.byId('status');
    status.textContent = text;
    status.hidden = false;
  },
});
