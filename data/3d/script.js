/* The 3D model viewer: fills every element of class "item3d" with a three.js view of its model.
 *
 * The element names the model ("data-src"; OBJ or Collada by its extension), optional material
 * files ("data-helperFile", "data-helperFile2" and on, whose textures lie beside them), the model's position ("data-modelX",
 * "data-modelY"), the camera's distance ("data-cameraZ"), the lights ("data-ambientLight",
 * "data-spotlight", 0 to 100), the turning ("data-3dRotation" with "data-3dRotationSpeed" 0 to 100,
 * "data-3dRotationAxis" 0 X, 1 Y, 2 Z and "data-3dRotationDirection" 0 clockwise, 1 anticlockwise)
 * and whether the visitor may turn ("data-controls") and zoom ("data-controlsZoom") the view.
 *
 * A model is scaled to 100 units across and centred, so the camera's distance means the same for
 * every model (200: the model fills about a third of the view). The viewers start once the page
 * has loaded: the material loader may be linked after this script. A viewer that has drawn its
 * model with everything the model loads (material files, textures) marks its element with
 * "data-viewer-drawn", for whoever waits to see the model. */
(function () {
  "use strict";

  function number(element, name, fallback) {
    var value = parseFloat(element.getAttribute(name));
    return isFinite(value) ? value : fallback;
  }

  function extension(url) {
    var path = url.split(/[?#]/)[0];
    var name = path.substring(path.lastIndexOf("/") + 1);
    return name.substring(name.lastIndexOf(".") + 1).toLowerCase();
  }

  // Whether the page's loaders (models, material files, textures) have work under way.
  var loading = false;
  function trackLoading() {
    var manager = THREE.DefaultLoadingManager;
    var started = manager.onStart, ended = manager.onLoad;
    manager.onStart = function () {
      loading = true;
      if (started) started.apply(manager, arguments);
    };
    manager.onLoad = function () {
      loading = false;
      if (ended) ended.apply(manager, arguments);
    };
  }

  function fit(object) {
    var box = new THREE.Box3().setFromObject(object);
    if (box.isEmpty()) return object;
    var size = new THREE.Vector3();
    var centre = new THREE.Vector3();
    box.getSize(size);
    box.getCenter(centre);
    var largest = Math.max(size.x, size.y, size.z) || 1;
    var holder = new THREE.Group();
    object.position.sub(centre);
    holder.add(object);
    holder.scale.setScalar(100 / largest);
    return holder;
  }

  function loadModel(element, done, failed) {
    var src = element.getAttribute("data-src");
    var type = extension(src);
    if (type === "dae" && THREE.ColladaLoader) {
      new THREE.ColladaLoader().load(src, function (collada) { done(collada.scene); }, undefined, failed);
      return;
    }
    if (type === "obj" && THREE.OBJLoader) {
      var materials = [];
      var attributes = element.attributes;
      for (var i = 0; i < attributes.length; i++)
        if (/^data-helperfile[0-9]*$/.test(attributes[i].name)) materials.push(new URL(attributes[i].value, document.baseURI).href);
      var objLoader = new THREE.OBJLoader();
      if (materials.length === 0 || !THREE.MTLLoader) {
        objLoader.load(src, done, undefined, failed);
        return;
      }
      // The materials of every file in one set; their textures lie beside them.
      var folder = materials[0].substring(0, materials[0].lastIndexOf("/") + 1);
      var merged = {};
      var left = materials.length;
      materials.forEach(function (url) {
        var mtlLoader = new THREE.MTLLoader();
        mtlLoader.setResourcePath(url.substring(0, url.lastIndexOf("/") + 1));
        mtlLoader.load(url, function (creator) {
          Object.keys(creator.materialsInfo).forEach(function (name) { merged[name] = creator.materialsInfo[name]; });
          if (--left > 0) return;
          var all = new THREE.MTLLoader.MaterialCreator(folder);
          all.setMaterials(merged);
          all.preload();
          objLoader.setMaterials(all);
          objLoader.load(src, done, undefined, failed);
        }, undefined, failed);
      });
      return;
    }
    failed(new Error("no loader for " + src));
  }

  function start(element) {
    if (element.getAttribute("data-viewer") === "on") return;
    element.setAttribute("data-viewer", "on");
    var width = element.clientWidth || 1, height = element.clientHeight || 1;
    var renderer;
    try {
      renderer = new THREE.WebGLRenderer({ antialias: true, alpha: true });
    } catch (e) {
      return;  // no WebGL in this browser: the box keeps its background
    }
    renderer.setPixelRatio(window.devicePixelRatio || 1);
    renderer.setSize(width, height);
    renderer.domElement.style.display = "block";
    element.appendChild(renderer.domElement);

    var scene = new THREE.Scene();
    var camera = new THREE.PerspectiveCamera(45, width / height, 0.1, 100000);
    camera.position.set(0, 0, number(element, "data-cameraZ", 200));
    scene.add(new THREE.AmbientLight(0xffffff, number(element, "data-ambientLight", 50) / 50));
    if (element.hasAttribute("data-spotlight")) {
      var spot = new THREE.SpotLight(0xffffff, number(element, "data-spotlight", 50) / 50);
      spot.position.set(0, 150, camera.position.z + 100);
      scene.add(spot);
    }
    var holder = new THREE.Group();
    holder.position.set(number(element, "data-modelX", 0), number(element, "data-modelY", 0), 0);
    scene.add(holder);

    var controls = null;
    if (element.hasAttribute("data-controls") && THREE.OrbitControls) {
      controls = new THREE.OrbitControls(camera, renderer.domElement);
      controls.enableZoom = element.hasAttribute("data-controlsZoom");
      controls.enablePan = false;
    }

    var turning = element.hasAttribute("data-3dRotation");
    var speed = number(element, "data-3dRotationSpeed", 10) * 0.1;  // radians a second
    var axis = ["x", "y", "z"][number(element, "data-3dRotationAxis", 0)] || "x";
    var sign = number(element, "data-3dRotationDirection", 0) === 1 ? 1 : -1;
    var last = performance.now();
    var shown = false;  // the model is in the scene

    function frame(now) {
      var seconds = Math.min(0.1, (now - last) / 1000);
      last = now;
      if (turning) holder.rotation[axis] += sign * speed * seconds;
      if (controls) controls.update();
      renderer.render(scene, camera);
      if (shown && !loading && !element.hasAttribute("data-viewer-drawn")) element.setAttribute("data-viewer-drawn", "");
      window.requestAnimationFrame(frame);
    }
    loadModel(element, function (object) {
      holder.add(fit(object));
      shown = true;
    }, function (error) {
      // The box keeps its background; the reason stays on the element for whoever looks.
      element.setAttribute("data-viewer", "failed: " + (error && error.message ? error.message : String(error)));
    });
    window.requestAnimationFrame(frame);
  }

  function startAll() {
    if (typeof THREE !== "undefined" && THREE.DefaultLoadingManager) trackLoading();
    var elements = document.querySelectorAll("div.item3d");
    for (var i = 0; i < elements.length; i++) start(elements[i]);
  }

  if (document.readyState === "complete") startAll();
  else window.addEventListener("load", startAll);
})();
