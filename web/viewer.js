// The 3D page of telmur-import --html: the hierarchies of a mechanism drawn from the joint tree
// that the URDF, SDF and MJCF writers read, a slider per movable joint, and window.telmur for
// scripts and tests. Bundled with three.js into one script at build time, so that the page
// opens offline from a file.
//
// Every link is an Object3D whose local matrix is its joint's origin times the joint's motion,
// set by hand (no position, quaternion or scale in between), so that the world matrices three.js
// composes are the link poses a URDF reader computes, in double precision.
import {
    AmbientLight,
    ArrowHelper,
    AxesHelper,
    Box3,
    BufferGeometry,
    Line,
    LineDashedMaterial,
    Color,
    CylinderGeometry,
    DirectionalLight,
    GridHelper,
    Group,
    Matrix4,
    Mesh,
    MeshStandardMaterial,
    Object3D,
    PerspectiveCamera,
    Quaternion,
    Raycaster,
    Scene,
    SphereGeometry,
    Sphere,
    Vector2,
    Vector3,
    WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { STLLoader } from 'three/addons/loaders/STLLoader.js';

const data = JSON.parse(document.getElementById('telmur-data').textContent);

// A row-major 4x4 matrix (16 numbers) as a three.js Matrix4.
function matrixOf(rows) {
    return new Matrix4().set(...rows);
}

// The joint's motion at value q: a turn about the axis or a slide along it.
function motion(joint, q) {
    const axis = new Vector3(...joint.axis);
    if (joint.kind === 'prismatic') return new Matrix4().makeTranslation(axis.multiplyScalar(q));
    return new Matrix4().makeRotationAxis(axis, q);
}

function message(text) {
    const box = document.getElementById('message');
    box.textContent = text;
    box.hidden = false;
}

// The links, their joints and their objects in the scene.
const links = data.links.map((link, index) => ({ ...link, index, children: [], value: 0 }));
for (const link of links) if (link.parent >= 0) links[link.parent].children.push(link);
const joints = links.filter((link) => link.joint && link.joint.kind !== 'fixed');

const scene = new Scene();
scene.background = new Color(0xf4f5f7);
const mechanism = new Group(); // the links, without the grid, for fitting the view
scene.add(mechanism);
const pickable = [];
const drawnMeshes = []; // the mesh files drawn, one entry per link that shows one
const frames = []; // the links' frames (markers no joint uses), as the URDF's frame links

// The size of the mechanism at zero: the box of every link origin, for the sizes of what is
// drawn and the range of sliders without limits.
const zero = [];
const extent = new Box3();
for (const link of links) {
    const local = matrixOf(link.origin);
    zero[link.index] = link.parent < 0 ? local : zero[link.parent].clone().multiply(local);
    extent.expandByPoint(new Vector3().setFromMatrixPosition(zero[link.index]));
}
const loops = data.loops || [];
const cuts = data.cuts || [];
for (const loop of loops)
    for (const body of loop.bodies) {
        extent.expandByPoint(new Vector3().setFromMatrixPosition(matrixOf(body.pose)));
        for (const p of body.points) extent.expandByPoint(new Vector3(...p));
    }
const size = Math.max(extent.getSize(new Vector3()).length(), 0.2);

for (const joint of joints) {
    const j = joint.joint;
    if (j.limited) {
        j.min = j.lower;
        j.max = j.upper;
    } else if (j.kind === 'prismatic') {
        j.min = -size;
        j.max = size;
    } else {
        j.min = -Math.PI; // continuous: a full turn
        j.max = Math.PI;
    }
}

const linkMaterial = new MeshStandardMaterial({ color: 0x5b7fa6, metalness: 0.1, roughness: 0.6 });
const rootMaterial = new MeshStandardMaterial({ color: 0x39475a, metalness: 0.1, roughness: 0.6 });
const meshMaterial = new MeshStandardMaterial({ color: 0xb9bec6, metalness: 0.2, roughness: 0.5 });
const radius = size * 0.012;
const sphere = new SphereGeometry(radius * 1.8, 24, 16);
const stlLoader = new STLLoader();
const up = new Vector3(0, 1, 0);

function label(object, text) {
    object.userData.label = text;
    pickable.push(object);
}

// A rod from the link's origin to a point of its frame.
function rod(to) {
    const length = to.length();
    const geometry = new CylinderGeometry(radius, radius, length, 16);
    const mesh = new Mesh(geometry, linkMaterial);
    mesh.position.copy(to).multiplyScalar(0.5);
    mesh.quaternion.copy(new Quaternion().setFromUnitVectors(up, to.clone().normalize()));
    return mesh;
}

for (const link of links) {
    const node = new Object3D();
    node.matrixAutoUpdate = false;
    node.matrix.copy(matrixOf(link.origin));
    link.node = node;
    (link.parent < 0 ? mechanism : links[link.parent].node).add(node);
    const tree = data.trees[link.tree];
    const title = data.trees.length > 1 ? `${link.name} (${tree.name})` : link.name;

    const hub = new Mesh(sphere, link.parent < 0 ? rootMaterial : linkMaterial);
    label(hub, title);
    node.add(hub);
    for (const child of link.children) {
        const to = new Vector3().setFromMatrixPosition(matrixOf(child.origin));
        if (to.length() > radius) {
            const mesh = rod(to);
            label(mesh, title);
            node.add(mesh);
        }
    }
    if (link.joint && link.joint.kind !== 'fixed') {
        const arrow = new ArrowHelper(new Vector3(...link.joint.axis), new Vector3(), size * 0.09,
            link.joint.kind === 'prismatic' ? 0xc77d16 : 0xc0392b, size * 0.03, size * 0.018);
        arrow.traverse((part) => label(part, `joint ${link.joint.name} (${link.joint.kind})`));
        node.add(arrow);
    }
    if (link.parent < 0) {
        const axes = new AxesHelper(size * 0.2);
        label(axes, `root frame of ${tree.name}`);
        node.add(axes);
    }
    for (const frame of link.frames) {
        const axes = new AxesHelper(size * 0.1);
        axes.matrixAutoUpdate = false;
        axes.matrix.copy(matrixOf(frame.pose));
        label(axes, `frame ${frame.name} on ${link.name}`);
        node.add(axes);
        frames.push({ name: frame.name, tree: link.tree, node: axes });
    }
    if (link.meshes.length) {
        const contents = new Object3D();
        contents.matrixAutoUpdate = false;
        contents.matrix.copy(matrixOf(link.contents));
        node.add(contents);
        for (const file of link.meshes) {
            if (!file.data) continue;
            const bytes = Uint8Array.from(atob(file.data), (c) => c.charCodeAt(0));
            const geometry = stlLoader.parse(bytes.buffer);
            geometry.computeVertexNormals();
            const mesh = new Mesh(geometry, meshMaterial);
            label(mesh, `${title}: ${file.file}`);
            contents.add(mesh);
            drawnMeshes.push({ link: link.name, file: file.file, triangles: geometry.attributes.position.count / 3 });
        }
    }
}

function find(list, what, name, tree) {
    const found = list.filter((link) => (what === 'joint' ? link.joint.name : link.name) === name &&
        (tree === undefined || link.tree === tree || data.trees[link.tree].name === tree));
    if (found.length === 0) throw new Error(`no ${what} named "${name}"`);
    if (found.length > 1)
        throw new Error(`${found.length} ${what}s are named "${name}": give the hierarchy too`);
    return found[0];
}

function place(link) {
    const local = matrixOf(link.origin);
    if (link.joint && link.joint.kind !== 'fixed') local.multiply(motion(link.joint, link.value));
    link.node.matrix.copy(local);
    link.node.matrixWorldNeedsUpdate = true;
}

// The closed loops the hierarchies cannot hold, at the document's pose (no sliders): each body a
// hub with rods to where its joints hold it, each cut joint a dashed line between its ends.
const loopMaterial = new MeshStandardMaterial({ color: 0x7a6aa6, metalness: 0.1, roughness: 0.6 });
for (const loop of loops)
    for (const body of loop.bodies) {
        const at = new Vector3().setFromMatrixPosition(matrixOf(body.pose));
        const title = `${body.name} (closed loop of ${loop.name})` +
            (body.joint ? `, ${body.type} joint ${body.joint}` : '');
        const hub = new Mesh(sphere, loopMaterial);
        hub.position.copy(at);
        label(hub, title);
        mechanism.add(hub);
        for (const p of body.points) {
            const to = new Vector3(...p).sub(at);
            if (to.length() <= radius) continue;
            const mesh = rod(to);
            mesh.material = loopMaterial;
            mesh.position.add(at);
            label(mesh, title);
            mechanism.add(mesh);
        }
    }
for (const cut of cuts) {
    const geometry = new BufferGeometry().setFromPoints(cut.ends.map((p) => new Vector3(...p)));
    const line = new Line(geometry, new LineDashedMaterial({ color: cut.closed ? 0x39475a : 0xc0392b,
        dashSize: size * 0.02, gapSize: size * 0.01 }));
    line.computeLineDistances();
    label(line, `cut joint ${cut.name} (closes the loop${cut.closed ? '' : '; open at this pose'})`);
    mechanism.add(line);
}

// A grid on the floor of the mechanism, for depth.
if (links.length || loops.length) {
    const grid = new GridHelper(size * 2, 20, 0xc3c8d0, 0xdde0e6);
    grid.rotation.x = Math.PI / 2; // in the x-y plane
    const center = extent.getCenter(new Vector3());
    grid.position.set(center.x, center.y, extent.min.z - size * 0.02); // just below it
    scene.add(grid);
}

// The page.
const canvas = document.getElementById('view');
let renderer = null;
try {
    renderer = new WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
    renderer.setPixelRatio(window.devicePixelRatio);
} catch (error) {
    message(`This browser cannot draw WebGL: ${error.message}`);
}
const camera = new PerspectiveCamera(40, 1, size * 0.001, size * 100);
camera.up.set(0, 0, 1); // z up, as robots are described
scene.add(new AmbientLight(0xffffff, 1.2));
const light = new DirectionalLight(0xffffff, 2.2);
light.position.set(1, -2, 3);
scene.add(light);
const controls = renderer ? new OrbitControls(camera, canvas) : null;

let pending = false;
function render() {
    if (!renderer || pending) return;
    pending = true;
    requestAnimationFrame(() => {
        pending = false;
        renderer.render(scene, camera);
    });
}

function resize() {
    const width = canvas.clientWidth, height = canvas.clientHeight;
    if (renderer) renderer.setSize(width, height, false);
    camera.aspect = width / Math.max(height, 1);
    camera.updateProjectionMatrix();
    render();
}

// The camera looks at the whole mechanism from the front, to the right and above.
function fit() {
    scene.updateMatrixWorld(true);
    const bounds = new Box3().setFromObject(mechanism, true);
    const ball = bounds.isEmpty() ? new Sphere(new Vector3(), 1) : bounds.getBoundingSphere(new Sphere());
    const r = Math.max(ball.radius, 0.05);
    const distance = r / Math.sin((camera.fov * Math.PI) / 360) * 1.1;
    const direction = new Vector3(1.0, -1.6, 0.9).normalize();
    camera.position.copy(ball.center).addScaledVector(direction, distance);
    camera.near = distance / 100;
    camera.far = distance * 100;
    camera.updateProjectionMatrix();
    if (controls) {
        controls.target.copy(ball.center);
        controls.update();
    }
    render();
}

// The sliders.
const panel = document.getElementById('joints');
const format = (joint, value) =>
    joint.kind === 'prismatic' ? `${value.toFixed(4)} m`
        : `${value.toFixed(4)} rad (${((value * 180) / Math.PI).toFixed(1)}°)`;
for (const [t, tree] of data.trees.entries()) {
    if (data.trees.length > 1) {
        const heading = document.createElement('h2');
        heading.textContent = tree.name;
        panel.append(heading);
    }
    for (const link of joints.filter((l) => l.tree === t)) {
        const j = link.joint;
        const row = document.createElement('label');
        const name = document.createElement('span');
        name.className = 'name';
        name.textContent = j.name;
        name.title = `${j.kind} joint ${j.name}, moves ${link.name}` +
            (j.limited ? '' : j.kind === 'prismatic' ? ' (no limits)' : ' (a full turn)');
        const value = document.createElement('span');
        value.className = 'value';
        const slider = document.createElement('input');
        slider.type = 'range';
        slider.min = j.min;
        slider.max = j.max;
        slider.step = 'any';
        slider.addEventListener('input', () => setValue(link, Number(slider.value)));
        row.append(name, value, slider);
        panel.append(row);
        link.slider = slider;
        link.readout = value;
    }
}

function setValue(link, value) {
    link.value = value;
    if (link.slider) {
        link.slider.value = Math.min(Math.max(value, link.joint.min), link.joint.max);
        link.readout.textContent = format(link.joint, value);
    }
    place(link);
    render();
}

function setZero() {
    for (const link of joints) setValue(link, 0);
}
document.getElementById('zero').addEventListener('click', setZero);

// Names on hover.
const tip = document.getElementById('tip');
const raycaster = new Raycaster();
raycaster.params.Line.threshold = radius; // lines (axes, arrow shafts) within a rod's width
canvas.addEventListener('pointermove', (event) => {
    const box = canvas.getBoundingClientRect();
    const at = new Vector2(((event.clientX - box.left) / box.width) * 2 - 1,
        -((event.clientY - box.top) / box.height) * 2 + 1);
    raycaster.setFromCamera(at, camera);
    const hit = raycaster.intersectObjects(pickable, false).find((h) => h.object.userData.label);
    tip.hidden = !hit;
    if (hit) {
        tip.textContent = hit.object.userData.label;
        tip.style.left = `${event.clientX - box.left + 14}px`;
        tip.style.top = `${event.clientY - box.top + 14}px`;
    }
});
canvas.addEventListener('pointerleave', () => (tip.hidden = true));

document.getElementById('title').textContent = data.title;
if (data.lost.length) {
    const box = document.getElementById('lost');
    box.querySelector('summary').textContent = `Left out of the drawing (${data.lost.length})`;
    const list = box.querySelector('ul');
    for (const sentence of data.lost) list.append(Object.assign(document.createElement('li'),
        { textContent: sentence }));
    box.hidden = false;
}
if (data.message) message(data.message);
if (controls) controls.addEventListener('change', render);
window.addEventListener('resize', resize);
setZero();
resize();
fit();

// The page's interface for scripts and tests. Names are those of the URDF; a name that two
// hierarchies share needs the hierarchy (its index or its name) as well.
window.telmur = {
    // The movable joints: name, hierarchy, kind and the slider's range.
    joints: () => joints.map((l) => ({ name: l.joint.name, tree: data.trees[l.tree].name,
        kind: l.joint.kind, min: l.joint.min, max: l.joint.max, link: l.name })),
    // Every link, then every frame (the URDF's links on fixed joints): name and hierarchy.
    links: () => [...links, ...frames].map((l) => ({ name: l.name, tree: data.trees[l.tree].name,
        ...(l.node.isAxesHelper ? { frame: true } : {}) })),
    // Moves a joint to a position in radians or metres (outside its limits too, as a URDF reader
    // computes it; the slider stops at its end).
    setJoint(name, value, tree) {
        if (typeof value !== 'number' || !Number.isFinite(value))
            throw new TypeError(`the position of joint "${name}" must be a finite number`);
        setValue(find(joints, 'joint', name, tree), value);
    },
    // The link's pose in the world as 4 rows of 4 numbers.
    linkPose(name, tree) {
        const link = find([...links, ...frames], 'link', name, tree);
        link.node.updateWorldMatrix(true, false);
        const e = link.node.matrixWorld.elements; // column-major
        return [0, 1, 2, 3].map((r) => [0, 1, 2, 3].map((c) => e[4 * c + r]));
    },
    // Where the link's origin is drawn: [x, y] in CSS pixels of the page.
    screenPosition(name, tree) {
        const link = find([...links, ...frames], 'link', name, tree);
        link.node.updateWorldMatrix(true, false);
        const at = new Vector3().setFromMatrixPosition(link.node.matrixWorld).project(camera);
        const box = canvas.getBoundingClientRect();
        return [box.left + ((at.x + 1) / 2) * box.width, box.top + ((1 - at.y) / 2) * box.height];
    },
    // The closed loops drawn at the document's pose: their bodies and the cut joints.
    loops: () => ({ loops: loops.map((l) => ({ name: l.name, bodies: l.bodies.map((b) => b.name) })),
        cuts: cuts.map((c) => ({ name: c.name, closed: c.closed })) }),
    // The mesh files drawn: link, file and number of triangles.
    meshes: () => drawnMeshes.map((m) => ({ ...m })),
    zero: setZero,
    fit,
    // Draws now (a test reads the canvas after this).
    render() {
        if (renderer) renderer.render(scene, camera);
    },
    webgl: renderer !== null,
};
