// Keeps a form's send button from posting while its reCAPTCHA check box is not ticked, and tells
// the visitor why. Loaded after the reCAPTCHA API script.
(function () {
  'use strict';
  function captchaOf(form) {
    return form.querySelector('.g-recaptcha');
  }
  function ticked(form) {
    var answer = form.querySelector('textarea[name="g-recaptcha-response"]');
    return !answer || answer.value !== '';
  }
  document.addEventListener('submit', function (event) {
    var form = event.target;
    if (!form || !captchaOf(form) || ticked(form)) return;
    event.preventDefault();
    var box = captchaOf(form);
    box.style.outline = '2px solid #d00';
    box.setAttribute('aria-invalid', 'true');
  }, true);
})();
