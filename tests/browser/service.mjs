// The real service and the browser for the shop page's tests and figures.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, delimiter } from 'node:path';

// Users' browsers may live elsewhere than Debian's: the first chromium on PATH.
export function findChromium() {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name);
      if (existsSync(path)) return path;
    }
  }
  throw new Error('chromium is not on PATH (Debian package chromium; scripts/install-deps installs it)');
}

// The service on a free loopback port, resolved with its root URL once it listens.
export function startService(serviceExe, folder) {
  const child = spawn(serviceExe, ['--db', 'sqlite:' + join(folder, 'service.db'), '--port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('exit', (code) => reject(new Error('the service ended with ' + code)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.match(/listening on (\S+)/);
      if (line) resolve({ child, root: line[1] });
    });
  });
}

// The machine's network is closed: no background traffic, no first-run work.
export const chromiumArgs = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-quic'];
