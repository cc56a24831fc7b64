// Editor page entry. Stand-in until the editor shell lands.
const title = document.createElement('h1');
title.textContent = 'Customize your pet';
document.body.append(title);
